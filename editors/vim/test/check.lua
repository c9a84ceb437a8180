-- Checks for the headless Neovim tests: each failed check is counted and
-- reported, and finish() ends Neovim with exit status 1 when any failed.
local M = { failures = 0 }

function M.out(text) io.stdout:write(text .. '\n') end

function M.equal(name, actual, expected)
  if vim.deep_equal(actual, expected) then
    M.out('ok   ' .. name)
  else
    M.failures = M.failures + 1
    M.out('FAIL ' .. name .. '\n  expected: ' .. vim.inspect(expected) .. '\n  actual:   ' .. vim.inspect(actual))
  end
end

function M.finish()
  M.out(string.format('%d failed', M.failures))
  vim.cmd(M.failures > 0 and 'cquit 1' or 'cquit 0')
end

-- A Lua error inside a test counts as a failure rather than hanging Neovim.
function M.run(body)
  local ok, message = xpcall(body, debug.traceback)
  if not ok then
    M.failures = M.failures + 1
    M.out('FAIL the test stopped: ' .. tostring(message))
  end
  M.finish()
end

return M
