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

let &cpo = s:cpo_save
unlet s:cpo_save
