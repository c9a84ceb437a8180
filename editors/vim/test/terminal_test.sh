#!/bin/sh
# Neovim in a real terminal (tmux), with this package installed as a user
# installs it and require('kel.lsp').setup() in init.lua, against the real
# KelLanguageServer. The keys are typed as a script writer types them, and
# the screen is read back:
#
#   terminal_test.sh NVIM SERVER
#
# - the notes of a diagnostic show in the virtual text and in the float;
# - K on Random shows the server's hover, not a man page;
# - <C-x><C-o> completes from the server ('omnifunc'), inside an argument
#   list with the values of the parameter's type first;
# - <C-]> on a variable jumps to its declaration ('tagfunc');
# - the quick fix of a misspelt name, chosen from Neovim's menu.
#
# Exit status 0 when every check passed, 1 when one failed, 77 when Neovim
# or tmux is missing. Every wait polls the screen, for at most 20 s.
nvim=$1
server=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for program in "$nvim" tmux; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program not found: install it (scripts/setup installs neovim and tmux) to run this test"
    exit 77
  fi
done
package=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
socket="kel-terminal-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/site/pack/kel/start" "$scratch/home" "$scratch/scripts"
ln -s "$package" "$scratch/site/pack/kel/start/kel"

cat >"$scratch/init.lua" <<EOF
vim.opt.packpath:prepend('$scratch/site')
vim.opt.laststatus = 2
vim.opt.statusline = 'L%l C%c'
vim.opt.shortmess:append('I')
require('kel.lsp').setup({ cmd = { '$server' } })
EOF

# Lines from 1 as Neovim counts them:
#   1 // Wächter: waits, then looks around
#   2 int Count;
#   3 float Delay;
#   4 Delay = Random(1.0);        one argument short: the note names both
#   5 Wait(Dealy);                misspelt: "did you mean 'Delay'?"
#   6 Count = Count + 1;
printf '%s\n' '// Wächter: waits, then looks around' 'int Count;' 'float Delay;' 'Delay = Random(1.0);' \
  'Wait(Dealy);' 'Count = Count + 1;' >"$scratch/scripts/guard.kel"

failures=0
ok() { echo "ok   $1"; }
fail() {
  failures=$((failures + 1))
  echo "FAIL $1"
  echo "---- the screen:"
  tmux_ capture-pane -p -t kel
  echo "----"
}
screen() { tmux_ capture-pane -p -t kel; }
# Polls the screen until the fixed text shows (or, with "!", is gone).
wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    if [ "$1" = "!" ]; then
      screen | grep -qF -- "$2" || return 0
    else
      screen | grep -qF -- "$1" && return 0
    fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
check() {
  name=$1
  shift
  if wait_for "$@"; then ok "$name"; else fail "$name"; fi
}
keys() { tmux_ send-keys -t kel "$@"; }
# Text typed literally (send-keys takes a ";" at an argument's end for its
# own separator).
type_() { tmux_ send-keys -t kel -l -- "$1"; }

cd "$scratch/scripts" || exit 2
tmux_ new-session -d -s kel -x 200 -y 40 \
  "env HOME='$scratch/home' XDG_CONFIG_HOME='$scratch/config' XDG_DATA_HOME='$scratch/data' \
   XDG_STATE_HOME='$scratch/state' XDG_CACHE_HOME='$scratch/cache' LANG=C.UTF-8 \
   '$nvim' -n -i NONE -u '$scratch/init.lua' guard.kel"

check 'the script opens' 'Wächter: waits'
check "the note of a call short of an argument shows beside it" \
  "'Random' takes 2 arguments: FLOAT fMin, FLOAT fMax"
check "the suggestion for a misspelt name shows beside it" "'Dealy' : undeclared identifier  did you mean 'Delay'?"

# The float of the line's diagnostics, as a user opens it.
type_ '5G'
type_ ':lua vim.diagnostic.open_float()'
keys Enter
check "the float shows the suggestion under its diagnostic" "did you mean 'Delay'?"
check "and the other diagnostic's note" "'Wait' takes 1 argument: FLOAT Time"
keys Escape
type_ 'j'
check 'the float closes when the cursor moves' ! "'Wait' takes 1 argument: FLOAT Time"

# The quick fixes of the misspelt name, from Neovim's menu: the first
# takes the suggestion.
type_ '5G0fD'
type_ ':lua vim.lsp.buf.code_action()'
keys Enter
check 'the code actions offer the suggestion' "Change 'Dealy' to 'Delay'"
check 'and a declaration' "Declare 'Dealy' as float"
type_ '1'
keys Enter
check 'the first makes the name the suggestion' 'Wait(Delay);'
check "and the diagnostic goes" ! "'Dealy' : undeclared identifier"

# K on Random.
type_ '4G0fR'
check 'the cursor stands on Random' 'L4 C9'
type_ 'K'
check 'K shows the hover of Random' 'float Random(float fMin, float fMax)'
check 'with its parameters' 'Lower bound of the range.'
if screen | grep -qE 'No manual entry|random\(3\)|E149'; then fail 'K runs no man page'; else ok 'K runs no man page'; fi
type_ 'j'
check 'the hover closes when the cursor moves' ! 'Lower bound of the range.'

# <C-x><C-o> at the end: "Dela" becomes "Delay".
type_ 'Go'
type_ 'Dela'
keys C-x C-o
check 'omni completion completes Delay' 'L7 C6'
keys Escape
if screen | grep -q 'E764'; then fail "'omnifunc' is set"; else ok "'omnifunc' is set"; fi
if screen | grep -qx 'Delay *'; then ok 'the line reads Delay'; else fail 'the line reads Delay'; fi

# <C-]> on the Count read in line 6 jumps to its declaration, line 2 column 5.
type_ '6G$F+b'
check 'the cursor stands on the second Count' 'L6 C9'
keys C-]
check '<C-]> jumps to the declaration of Count' 'L2 C5'
if screen | grep -q 'E426'; then fail "'tagfunc' is set"; else ok "'tagfunc' is set"; fi
# And back.
keys C-t
check '<C-t> comes back' 'L6 C9'

# Inside Wait's argument list the float variable comes first: omni
# completion puts it in at once.
type_ 'Go'
type_ 'Wait('
keys C-x C-o
check "omni completion inside Wait( offers Delay first" 'Wait(Delay'
keys C-e Escape

type_ ':qa!'
keys Enter
i=0
while [ $i -lt 200 ] && tmux_ has-session -t kel 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
if tmux_ has-session -t kel 2>/dev/null; then fail 'Neovim ends'; else ok 'Neovim ends'; fi

echo "$failures failed"
[ "$failures" -eq 0 ]
