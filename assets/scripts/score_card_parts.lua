-- What the two score cards share: the card picture, its title, three lines
-- of caption and value, the avatar's spot and Continue. The top panel
-- fills the values and plays the avatar where "Avatar" stands.

ReadFile('scripts/common.lua')

local kCardTitleFont = { 'loc/en/font/helsinki.mvec', 32, { 1, 1, 1, 1 } }
local kCaptionFont = { 'loc/en/font/helsinki.mvec', 22, { 0.20, 0.16, 0.30, 1 } }
local kValueFont = { 'loc/en/font/helsinki.mvec', 26, { 0.62, 0.29, 0.05, 1 } }
local kLeft = kHAlignLeft + kVAlignCenter
local kRight = kHAlignRight + kVAlignCenter

-- What a hosting page lets the card offer. The last level it allows
-- ("maxlevel", none when below 1) ends a quick game; a restart only when
-- it says one may be offered; inside a portal ("systemmode") the full
-- version every "upsellfrequency" levels (0: on every card, below 0:
-- never).
local function HostNumber(state)
    return tonumber(GetState(state)) or 0
end

local function IsHostsLastLevel()
    local last = HostNumber(kMaxLevel)
    return gGameStyle ~= 'quest' and last > 0 and HostNumber(kLevel) >= last
end

local function OffersFullVersion()
    local every = HostNumber(kUpsellFrequency)
    if GetState(kSystemMode) == '' or every < 0 then
        return false
    end
    return every == 0 or math.fmod(HostNumber(kLevel), every) == 0
end

local function Continue()
    gfn_ClearTopWindow()
    if IsHostsLastLevel() then
        SetState(kNoMoreContent, 1)
        SetState(kGameOver, 1)
        onEndLevel(true)
        return
    end
    -- A natural break for a hosting page, before the next level.
    SetState(kBreakNow, 1)
    onEndLevel()
end

-- The level is booked and its score told before the page hears of the
-- restart.
local function Restart()
    LeaveScoreCard()
    SetState(kRestartButton, 1)
    LeaveToMenu(true)
end

local function FullVersion()
    SetState(kDownloadButton, 1)
end

-- The third line differs: the best combo, or the Joker bonus.
function MakeScoreCard(lastValue, lastCaption)
    local lines = {
        { 'lblScore', 'score_card_score' },
        { 'lblTotalScore', 'score_card_total' },
        { lastValue, lastCaption },
    }
    local card = {
        Bitmap { name = 'bmpScoreCard', image = 'gpx/board/score_card.png', alpha = true,
                 x = 0, y = 0 },
        Label('Level Complete1', 'Level Complete1', 80, 20, 475, 62, kCardTitleFont),
        -- The avatar's figure is placed by the top left of its frames
        -- (150 x 170): this puts it in the middle of the lit stage, at
        -- (135, 230), standing on the card.
        Window { name = 'Avatar', x = 60, y = 145, w = 1, h = 1 },
        LabelledButton('btnContinue', 'score_card_continue', 360, 310, false,
                       { default = true, command = Continue }),
    }
    if GetState(kRestartButton) == '1' then
        card[table.getn(card) + 1] =
            LabelledButton('btnRestart', 'score_card_restart', 190, 310, false,
                           { command = Restart })
    end
    if OffersFullVersion() then
        card[table.getn(card) + 1] =
            LabelledButton('btnFullVersion', 'score_card_full_version', 20, 310, false,
                           { command = FullVersion })
    end
    for i, line in ipairs(lines) do
        local y = 110 + (i - 1) * 62
        card[table.getn(card) + 1] = Label(line[1] .. 'Caption', line[2], 270, y, 180, 48,
                                           kCaptionFont, kLeft)
        card[table.getn(card) + 1] = Label(line[1], '0', 440, y, 150, 48, kValueFont, kRight)
    end
    MakeDialog(card)
end
