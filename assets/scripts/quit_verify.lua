-- The question a close request or the Quit button asks. While it is open a
-- second close request asks nothing.
gQuitVerifyActive = 1

ReadFile('scripts/common.lua')

-- The game stands still while the question is open (a level's clock and
-- its rows would go on behind it); No leaves it as it was.
local wasPaused = GetState(kPause) == '1'
SetState(kPause, true)

local function KeepPlaying()
    gQuitVerifyActive = 0
    SetState(kPause, wasPaused)
    CloseWindow()
end

MakeDialog {
    Veil(),
    Bitmap { name = 'bmpPanel', image = 'gpx/ui/panel_400x300.png', x = 312, y = 234 },
    -- In the panel's inner frame above the buttons, well clear of its edges.
    Label('lblQuestion', 'quit_question', 352, 304, 320, 118, kTitleFont),
    LabelledButton('btnYes', 'quit_yes', 342, 434, false, {
        default = true,
        command = function()
            -- A won level's card standing under the question is booked.
            if LeaveScoreCard then
                LeaveScoreCard()
            end
            PostMessage(CreateNamedMessage(kQuitNow, ''))
        end,
    }),
    LabelledButton('btnNo', 'quit_no', 522, 434, false, { cancel = true, command = KeepPlaying }),
}
