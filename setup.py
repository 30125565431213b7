"""The build of `pip install .`: the extension dubrix._dubrix comes from the project's
own CMake build (python/CMakeLists.txt), configured for the interpreter that runs pip,
so the package has the same bits as the one CMake installs. The pure-Python modules
are python/dubrix; the version is the CMake project's."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def _version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Dubrix VERSION (\S+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project with only the Python package on, builds the extension's
    target and copies the module where setuptools packs it."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDUBRIX_BUILD_PYTHON=ON",
            "-DDUBRIX_BUILD_TESTS=OFF",
            "-DDUBRIX_BUILD_EXAMPLES=OFF",
            "-DDUBRIX_INSTALL=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        try:
            # pybind11 from pip (an isolated build) brings its CMake files; the
            # distribution's (pybind11-dev) are found without help.
            import pybind11

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        build = ["cmake", "--build", str(build_dir), "--target", "_dubrix"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(os.cpu_count() or 2)]
        subprocess.run(configure, check=True)
        subprocess.run(build, check=True)
        built = [p for p in (build_dir / "python" / "dubrix").glob("_dubrix*")
                 if p.suffix in (".so", ".pyd")]
        if len(built) != 1:
            sys.exit(f"the CMake build left {len(built)} extension modules, not one")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=_version(),
    packages=["dubrix"],
    package_dir={"dubrix": "python/dubrix"},
    ext_modules=[CMakeExtension("dubrix._dubrix")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
