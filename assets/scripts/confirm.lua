-- A yes-or-no question; the asker puts its text (as a label shows it) in
-- gConfirmText. Returns 'yes' or 'no'.

ReadFile('scripts/common.lua')

MakeDialog {
    Veil(),
    Bitmap { name = 'bmpPanel', image = 'gpx/ui/panel_400x300.png', x = 312, y = 234 },
    -- In the panel's inner frame above the buttons, well clear of its edges.
    Label('lblQuestion', '#', 352, 304, 320, 118, kTitleFont),
    LabelledButton('btnYes', 'quit_yes', 342, 434, false, {
        command = function() CloseWindow('yes') end,
    }),
    LabelledButton('btnNo', 'quit_no', 522, 434, false, {
        default = true, cancel = true, command = function() CloseWindow('no') end,
    }),
}

SetLabel('lblQuestion', gConfirmText or '')
