-- How the game is played: the page comes and goes through black; OK fades
-- it away and removeInstructions() closes it. While it stands, a veil dims
-- the menu behind it, as the options' does.
ReadFile('scripts/common.lua')

function removeInstructions()
    CloseWindow()
end

MakeDialog {
    wndInstructions {
        name = 'wndInstructions', x = 0, y = 0, w = 1024, h = 768,
        Veil('bmpVeil'),
        -- The rule, then a line on what Goal counts and one on each mode.
        Bitmap {
            name = 'bmpContainer', image = 'gpx/register/panel.png', alpha = true,
            x = 112, y = 84,
            Label('lblTitle', 'instructions_title', 20, 10, 760, 52, kTitleFont),
            -- A size up from the default face: the text fills its box from
            -- the title down to OK.
            Label('lblText', 'instructions_text', 44, 70, 712, 436,
                  { 'fonts/default.mvec', 24, { 0.20, 0.16, 0.30, 1 } },
                  kHAlignLeft + kVAlignCenter),
            LabelledButton('btnOk', 'common_ok', 320, 516, false,
                           { default = true, cancel = true,
                             command = function() gfn_OnBackInstructions() end }),
        },
        Bitmap { name = 'bmpPanelBlack', image = 'gpx/ui/panel_black.png', scale = 64,
                 x = 0, y = 0 },
    },
}
