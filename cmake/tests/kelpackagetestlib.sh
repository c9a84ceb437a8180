# Helpers of the package tests (sourced).

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The bytes of an archive that KelScriptBatcher must make of the given files:
# a 4-byte count, then for each file its 4-byte size and its bytes, every
# number little-endian. Worked out here on its own, from the format.
le32() {
  local n=$1
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $(((n >> 8) & 255)))"
  printf "\\x$(printf %02x $(((n >> 16) & 255)))\\x$(printf %02x $(((n >> 24) & 255)))"
}
expected_archive() {
  le32 $#
  local f
  for f in "$@"; do
    le32 "$(stat -c %s "$f")"
    cat "$f"
  done
}

# The edges ninja ran or would run, one description a line, from its output
# ("[1/2] Compiling ..." lines).
ninja_steps() {
  sed -n 's/^\[[0-9]*\/[0-9]*\] //p' "$1"
}
