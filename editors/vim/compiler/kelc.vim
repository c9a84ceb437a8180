" Vim compiler file
" Compiler:    kelc, the Kel script compiler driver
"
"   :compiler kelc
"   :make              compiles the current file
"   :make --diagnostics-format=gnu
" Notes (script.kel(3,1) : note: ...) become entries of their own, type n.

if exists('current_compiler')
  finish
endif
let current_compiler = 'kelc'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=kelc\ $*\ %:S
execute 'CompilerSet errorformat=' . escape(kel#errorformat(), ' \|"')

let &cpo = s:cpo_save
unlet s:cpo_save
