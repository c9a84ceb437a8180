" Shared by the compiler files.

" The 'errorformat' for the diagnostics of both compilers:
"   KelCompiler   script.kel(12) : error C0007: message
"   kelc          script.kel(12,5) : error C0007: message
"                 script.kel(12,5) : warning W0001: message
"                 script.kel(3,1) : note: message
"   kelc --diagnostics-format=gnu
"                 script.kel:12:5: error: message [C0007]
"                 script.kel:12:5: warning: message [-Wprecedence]
"                 script.kel:3:1: note: message
" A note is an entry of its own (type n) with the place it names. Lines of
" any other form are kept as text.
function! kel#errorformat() abort
  return join([
        \ '%f(%l\,%c) : %trror C%n: %m',
        \ '%f(%l\,%c) : %tarning C%n: %m',
        \ '%f(%l\,%c) : %tarning W%n: %m',
        \ '%f(%l\,%c) : %trror W%n: %m',
        \ '%f(%l\,%c) : %tote: %m',
        \ '%f(%l) : %trror C%n: %m',
        \ '%f(%l) : %tarning C%n: %m',
        \ '%f:%l:%c: %trror: %m [C%n]',
        \ '%f:%l:%c: %tarning: %m [C%n]',
        \ '%f:%l:%c: %trror: %m',
        \ '%f:%l:%c: %tarning: %m',
        \ '%f:%l:%c: %tote: %m',
        \ ], ',')
endfunction
