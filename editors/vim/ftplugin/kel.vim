" Vim filetype plugin
" Language:    Kel AI script

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

let s:cpo_save = &cpo
set cpo&vim

setlocal commentstring=//\ %s
setlocal comments=s1:/*,mb:*,ex:*/,://
" Wrap comments, not code; continue comments on a new line.
setlocal formatoptions-=t formatoptions+=croql

let b:undo_ftplugin = 'setlocal commentstring< comments< formatoptions<'

" gq formats with kelfmt when it is installed: gggqG the whole script, or
" whole statements of it (a part is laid out as if it stood at the top).
" A script with syntax errors comes back as it was. The filter's output
" replaces the lines, standard error included: kelfmt's messages about the
" errors are left out (:make and the language server show them).
if executable('kelfmt')
  if has('win32')
    setlocal formatprg=kelfmt\ -\ 2>NUL
  else
    setlocal formatprg=kelfmt\ -\ 2>/dev/null
  endif
  let b:undo_ftplugin .= ' formatprg<'
endif

let &cpo = s:cpo_save
unlet s:cpo_save
