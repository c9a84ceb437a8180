" Vim compiler file
" Compiler:    KelCompiler, the Kel script compiler
"
"   :compiler kelcompiler
"   :make              compiles the current file
" KelCompiler's exit status is always 0; :make lists its diagnostics.

if exists('current_compiler')
  finish
endif
let current_compiler = 'kelcompiler'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=KelCompiler\ %:S
execute 'CompilerSet errorformat=' . escape(kel#errorformat(), ' \|"')

let &cpo = s:cpo_save
unlet s:cpo_save
