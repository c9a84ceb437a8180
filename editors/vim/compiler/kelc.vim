" Vim compiler file
" Compiler:    kelc, the Kel script compiler driver
"
"   :compiler kelc
"   :make              compiles the current file
"   :make --diagnostics-format=gnu
" Notes (script.kel(3,1) : note: ...) become entries of their own, type n.
" Columns are asked for in bytes (--column-unit=byte): Vim's %c is a byte
" index, so the cursor lands on the faulty character after tabs and letters
" of more than one byte.

if exists('current_compiler')
  finish
endif
let current_compiler = 'kelc'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=kelc\ --column-unit=byte\ $*\ %:S
execute 'CompilerSet errorformat=' . escape(kel#errorformat(), ' \|"')

let &cpo = s:cpo_save
unlet s:cpo_save
