-- The host transport test's start-up script, in place of the game's: it
-- posts to the host without pause, turning the "pause" state on and off
-- (a "GamePause" message each time in quarrow mode) ten times every 50 ms
-- of game time, and prints after each round, as the hosted-game script does,
--   tick <GetTimer()> <QueryMuteGame()> <QueryRestartMode()> <QueryJumpToMenu()>
-- so a test can see the game go on whatever the host does with the posts.

return function()
    print('script: start')
    while true do
        for _ = 1, 10 do
            SetState(kPause, true)
            SetState(kPause, false)
        end
        print(string.format('tick %d %s %s %s', GetTimer(), tostring(QueryMuteGame()),
                            tostring(QueryRestartMode()), tostring(QueryJumpToMenu())))
        Pause(50)
    end
end
