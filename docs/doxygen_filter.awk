# Doxygen input filter for the public headers.
#
# The headers are commented in plain "//" style. This filter hands them to Doxygen
# as documentation without changing the sources:
#   - the opening paragraph of a header becomes the file's documentation, and also
#     that of the class it opens with ("RealPUD: ...") where that class has no
#     comment of its own;
#   - a "//" comment line becomes a "///" line, a trailing "// ..." after a
#     declaration a "///< ..." line;
#   - a section divider in a class ("  // --- Model ------") becomes a named member
#     group that holds the members up to the next divider, access specifier or the
#     class's end; comment lines after it that an empty comment line ends describe
#     the group;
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

# Opens the pending member group; its lines are its description when an empty
# comment line followed them (as_description), else the first member's comment.
function flush_group(as_description,    k) {
  if (as_description && n_pending > 0) {
    print group_indent "/** \\name " escape(group_title)
    for (k = 1; k <= n_pending; k++) print group_indent " * " escape(pending[k])
    print group_indent " */"
    print group_indent "//@{"
  } else {
    print group_indent "/** \\name " escape(group_title) " */"
    print group_indent "//@{"
    for (k = 1; k <= n_pending; k++) emit(group_indent "///" escape(pending[k]))
  }
  pending_group = 0
  n_pending = 0
  in_group = 1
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

  # A section divider inside a class, "// --- Title -----", opens a named member
  # group, so the title heads its members in the pages instead of running into the
  # first member's summary; the group closes at the next divider, access specifier
# or the class's end.
  # Comment lines right after the divider describe the group when an empty comment
  # line ends them; otherwise they belong to the first member.
  if (is_comment && NR > 1 && match(body, /^ *--- .*[^ -] -+ *$/)) {
    if (pending_group) flush_group(0)
    group_title = body
    sub(/^ *--- /, "", group_title)
    sub(/ -+ *$/, "", group_title)
    group_indent = indent
    if (in_group) print indent "//@}"
    pending_group = 1
    n_pending = 0
    prev_comment = 0
    prev_blank = 0
    next
  }
  if (pending_group) {
    if (is_comment && body !~ /^[ \t]*$/) {
      pending[++n_pending] = body
      next
    }
    flush_group(is_comment)
    if (is_comment) next
  }
  if (in_group && !is_comment && $0 ~ /^(};| *(public|protected|private):)/) {
    print group_indent "//@}"
    in_group = 0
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
