" Kel AI scripts.
autocmd BufRead,BufNewFile *.kel set filetype=kel
