# Doxygen input filter for the public headers.
#
# The headers are commented in plain "//" style. This filter hands them to Doxygen
# as documentation without changing the sources:
#   - the opening paragraph of a header becomes the file's documentation, and also
#     that of the class it opens with ("RealPUD: ...") where that class has no
#     comment of its own;
#   - a "//" comment line becomes a "///" line, a trailing "// ..." after a
#     declaration a "///< ..." line;
#   - an indented example after an empty comment line ("//   code") becomes a
#     \code block;
#   - outside "quoted" and `code` spans, which Doxygen shows as written, the
#     characters it would read as commands or markup (\ < > # % @ & $) are escaped,
#     so texts such as <pud> and %g appear as written.
# Prints a documentation line; the lines of the opening paragraph are also kept.
function emit(line) {
  print line
  prev_comment = 1
  if (opening) opening_lines[++n_opening] = line
}

function escape(text,    out, i, c, quote) {
  out = ""
  quote = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (quote != "") {
      if (c == quote) quote = ""
    } else if (c == "\"" || c == "`") {
      quote = c
    } else if (index("\\<>#%@&$", c) > 0) {
      c = "\\" c
    }
    out = out c
  }
  return out
}

{
  is_comment = match($0, /^[ \t]*\/\//)
  indent = ""
  if (is_comment) {
    indent = substr($0, 1, RLENGTH - 2)
    body = substr($0, RLENGTH + 1)
  }

  if (in_code) {
    if (is_comment && body ~ /^   /) {
      emit(indent "///" substr(body, 3))
      prev_blank = 0
      next
    }
    emit(code_indent "/// \\endcode")
    in_code = 0
  }

  if (is_comment) {
    if (NR == 1) {
      print indent "/// \\file"
      opening = 1
      first_line = body
      sub(/^ +/, "", first_line)
    }
    if (prev_blank && body ~ /^   [^ -]/) {
      emit(indent "/// \\code")
      emit(indent "///" substr(body, 3))
      in_code = 1
      code_indent = indent
      prev_blank = 0
      next
    }
    prev_blank = (body ~ /^[ \t]*$/)
    emit(indent "///" escape(body))
    next
  }

  prev_blank = 0
  if (opening) {
    opening = 0
    if (match(first_line, /^[A-Za-z_][A-Za-z0-9_]*:/)) main_class = substr(first_line, 1, RLENGTH - 1)
  }
  # The main class without a comment of its own takes the opening paragraph.
  if (main_class != "" && !prev_comment && match($0, /^(class|struct) [A-Za-z_][A-Za-z0-9_]*/)) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^(class|struct) /, "", name)
    if (name == main_class) {
      for (k = 1; k <= n_opening; k++) print opening_lines[k]
      main_class = ""
    }
  }
  prev_comment = 0
  # A trailing comment documents the declaration it follows; closing braces and
  # statements inside inline function bodies keep theirs as plain comments.
  if (match($0, /[;}][ \t]+\/\/ /) && $0 !~ /^[ \t]*(}|return|if)/) {
    code = substr($0, 1, RSTART)
    print code "  ///< " escape(substr($0, RSTART + RLENGTH))
    next
  }
  print
}

END {
  if (in_code) print code_indent "/// \\endcode"
}
