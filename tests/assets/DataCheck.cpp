/*
 * Checks a game's assets folder against the code and scripts that name its files, and appends
 * every fault it finds to a Report as a line of text. CheckAssets points the framework's file
 * system at the folder and then runs a Checker through its passes in a fixed order. CheckFiles
 * comes first because it fills the asset-list names and image paths that CheckShortNames and
 * CheckCardBacks read later. ScanCode and CheckScripts gather label uses, short asset names and
 * named scripts, which CheckLabels, CheckShortNames and CheckScriptsAreNamed then judge. Literals
 * are pulled out of C++ and Lua by character scanners (CppLiterals, LuaLiterals, WithoutComments),
 * not by a parser.
 */
#include "DataCheck.h"

#include "TileBackLook.h"
#include "WorldPlan.h"
#include "game/data/GameDataLint.h"
#include "game/data/GameIds.h"
#include "game/data/ModeFiles.h"

#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/xml/TStringTable.h"
#include "framework/core/xml/TXmlNode.h"
#include "framework/host/assetmap/TAssetMap.h"
#include "framework/script/engine/LuaState.h"
#include "framework/sound/source/TOggDataSource.h"

#include <lua.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// The largest width or height, in pixels, that CheckImageSize accepts for a picture.
constexpr int kSideLimit = 1024;

// Extensions that mark a literal as a file name worth checking; HasDataExtension compares them
// against the lower-cased name.
const char* const kDataExtensions[] = {".xml", ".png",  ".jpg", ".jp2", ".ogg",
                                       ".lua", ".mvec", ".anm", ".spx", ".mesh"};
// Folders of the assets tree: a script's string that starts with one names
// a file, with or without its extension.
const char* const kDataFolders[] = {"gpx/",   "sfx/", "music/",     "scripts/", "anim/",
                                    "fonts/", "loc/", "particles/", "fx/"};
// Names the program provides itself when no file of that name exists.
const char* const kBuiltInNames[] = {"__systemcursor__.png"};
// The game's locale, for names written with "%s" in its place.
const char* const kLocale = "en";

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so
// callers see it as empty content rather than an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text) {
    // Each byte goes through unsigned char so that bytes above 127 never reach tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Case-insensitive, so "Gpx/Back.PNG" matches ".png".
bool HasDataExtension(const std::string& name) {
    const std::string lower = Lower(name);
    return std::any_of(std::begin(kDataExtensions), std::end(kDataExtensions),
                       [&](const char* e) { return EndsWith(lower, e); });
}

// A prefix test, since rfind at position 0 only matches at the start; also case-insensitive, so
// "GPX/back" counts.
bool StartsWithDataFolder(const std::string& name) {
    const std::string lower = Lower(name);
    return std::any_of(std::begin(kDataFolders), std::end(kDataFolders),
                       [&](const char* f) { return lower.rfind(f, 0) == 0; });
}

// A text that can be a file name: no blanks or quotes, a stem before any
// extension, not a folder.
bool LooksLikeFileName(const std::string& text) {
    // A folder ("gpx/ui/") is the start of a name made at run time.
    if (text.empty() || text.size() > 200 || text[0] == '.' || text[0] == '/' || text.back() == '/')
        return false;
    // Only letters, digits and _ . / - : % ? = are allowed. A blank or quote rejects the text, so
    // "gpx/a b.png" is no name. ':' lets "user:" and "::" forms through, '%' lets patterns through
    // for CheckableName, and '?' and '=' allow query suffixes that Resolves strips.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.' || c == '/' || c == '-' || c == ':' ||
               c == '%' || c == '?' || c == '=';
    });
}

// The name as the check resolves it, or empty when the text is no name to
// check: data-folder names ("user:", "common:", "desktop:") are made at run
// time, and patterns other than the locale's "%s" cannot be checked here.
std::string CheckableName(std::string name) {
    // A name under a run-time data folder, such as "user:save.xml", has no file in the assets tree
    // to check.
    for (const char* prefix : {"user:", "common:", "desktop:"}) {
        if (name.rfind(prefix, 0) == 0)
            return {};
    }
    // Only the first "%s" is replaced, and only in names under "loc/": "loc/%s/title.png" becomes
    // "loc/en/title.png".
    const size_t locale = name.find("%s");
    if (locale != std::string::npos && name.rfind("loc/", 0) == 0)
        name.replace(locale, 2, kLocale);
    // Any '%' left after that drops the name, including a "%s" outside loc/ or a "%d".
    if (name.find('%') != std::string::npos)
        return {};
    return name;
}

// ---- literals of C++ and Lua texts ----

void SkipLineComment(const std::string& text, size_t& i) {
    // Stops on the newline itself, leaving i pointing at it, or at the end of the text.
    while (i < text.size() && text[i] != '\n')
        ++i;
}

// The quoted text that starts at i (its escapes taken as the character
// after the backslash); i moves past the closing quote. A quote left open
// ends at the line's end.
std::string ReadQuoted(const std::string& text, size_t& i) {
    // text[i] must be the opening quote. The same character is then the only one that closes the
    // literal.
    const char quote = text[i++];
    std::string literal;
    while (i < text.size() && text[i] != quote && text[i] != '\n') {
        // An escape keeps only the character after the backslash: "a\"b" gives a"b, and "\n" gives
        // the letter n.
        if (text[i] == '\\' && i + 1 < text.size()) {
            literal += text[i + 1];
            i += 2;
        } else {
            literal += text[i++];
        }
    }
    // Steps over the closing quote or the newline. When the text ends inside the literal, i lands
    // one past the end, and every caller's `i < size` test stops on that.
    ++i;
    return literal;
}

} // namespace

// Walks the text once, skipping line and block comments. It collects the contents of ordinary and
// raw string literals; character literals are read so that their quote opens nothing, but they are
// not kept.
std::vector<std::string> CppLiterals(const std::string& text) {
    std::vector<std::string> literals;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            SkipLineComment(text, i);
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            // A block comment that never closes swallows the rest of the text.
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (text[i] == 'R' && text.compare(i, 2, "R\"") == 0 &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                text[i - 1] == '_'))) {
            // The delimiter is whatever lies between R" and '('. For R"re(x)re" it is "re", so the
            // closing sequence is )re".
            const size_t open = text.find('(', i + 2);
            // A raw string without '(' or without its close ends the scan, so no literal after it
            // is collected.
            if (open == std::string::npos)
                break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            if (end == std::string::npos)
                break;
            // Raw contents are kept verbatim, with no escape processing.
            literals.push_back(text.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i];
            std::string literal = ReadQuoted(text, i);
            // A character literal such as '"' is consumed but dropped.
            if (quote == '"')
                literals.push_back(literal);
        } else {
            ++i;
        }
    }
    return literals;
}

// Collects Lua strings: single- and double-quoted ones, both kept, and long-bracket strings. Line
// comments and long comments are skipped.
std::vector<std::string> LuaLiterals(const std::string& text) {
    std::vector<std::string> literals;
    // Tells whether `at` opens a long bracket and sets level to its count of '='. "[==[" gives
    // level 2. An index such as a[b] or a lone "[=" gives false.
    auto longBracket = [&](size_t at, size_t& level) {
        if (text[at] != '[')
            return false;
        size_t j = at + 1;
        while (j < text.size() && text[j] == '=')
            ++j;
        if (j < text.size() && text[j] == '[') {
            level = j - at - 1;
            return true;
        }
        return false;
    };
    for (size_t i = 0; i < text.size();) {
        size_t level = 0;
        if (text.compare(i, 2, "--") == 0) {
            // "--" followed by a long bracket is a long comment that runs to the matching close;
            // any other "--" ends at the line's end.
            if (i + 2 < text.size() && longBracket(i + 2, level)) {
                const std::string close = "]" + std::string(level, '=') + "]";
                // The search starts past "--[", the '=' signs and the second '['.
                const size_t end = text.find(close, i + 4 + level);
                i = end == std::string::npos ? text.size() : end + close.size();
            } else {
                SkipLineComment(text, i);
            }
        } else if (longBracket(i, level)) {
            const std::string close = "]" + std::string(level, '=') + "]";
            // The contents start past "[", the '=' signs and "["; "[[abc]]" yields "abc".
            const size_t start = i + 2 + level;
            const size_t end = text.find(close, start);
            // An unclosed long string ends the scan.
            if (end == std::string::npos)
                break;
            literals.push_back(text.substr(start, end - start));
            i = end + close.size();
        } else if (text[i] == '"' || text[i] == '\'') {
            literals.push_back(ReadQuoted(text, i));
        } else {
            ++i;
        }
    }
    return literals;
}

namespace {

// The text with comments blanked out (string literals kept), for the
// patterns that look at calls.
std::string WithoutComments(const std::string& text, bool lua) {
    // Comments are overwritten with blanks rather than removed, so the text keeps its length. A
    // "//" or "--" inside a string is stepped over with the string, so it survives.
    std::string out = text;
    for (size_t i = 0; i < out.size();) {
        const bool line = lua ? out.compare(i, 2, "--") == 0 : out.compare(i, 2, "//") == 0;
        if (line) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (!lua && out.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(out.size(), out.find("*/", i + 2) + 2);
            for (; i < end && i < out.size(); ++i) {
                // Newlines inside a block comment are kept, so the lines stay where they were.
                if (out[i] != '\n')
                    out[i] = ' ';
            }
        } else if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote && out[i] != '\n')
                i += out[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// The screen scripts a literal names, also inside a statement such as
// "DoModal('scripts/pause.lua')".
std::vector<std::string> ScriptNames(const std::string& literal) {
    // Finds every "scripts/....lua" path in the literal, so one statement can name several
    // scripts.
    static const std::regex script(R"re(scripts/[A-Za-z0-9_./-]+\.lua)re");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(literal.begin(), literal.end(), script);
         it != std::sregex_iterator(); ++it)
        names.push_back(it->str());
    return names;
}

// Inserts the chosen capture group of every match. The set drops repeats within one text, so a
// label used ten times in a file is recorded once for it.
void Collect(const std::string& text, const std::regex& pattern, int group,
             std::set<std::string>& into) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        into.insert((*it)[group].str());
    }
}

// A label is looked up unless it is a number or starts with "#".
bool IsTranslatedLabel(const std::string& label) {
    // Empty labels and labels starting with '#' (for example "#fff") are not looked up.
    if (label.empty() || label[0] == '#')
        return false;
    // Text made only of digits and dots, such as "3" or "1.0", is a number, not a label.
    return !std::all_of(label.begin(), label.end(),
                        [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// Holds what the passes gather between calls. mReport is a reference, so the Report must outlive
// the Checker.
class Checker {
public:
    Checker(const fs::path& assets, Report& report) : mAssets(assets), mReport(report) {}

    void Problem(const std::string& text) { mReport.problems.push_back(text); }

    // As the loaders find a name: the file system's table (with "::" for
    // disk paths), then, without an extension, each standard extension.
    bool Resolves(std::string name) const {
        // The query part is stripped: "gpx/a.png?x=1" is checked as "gpx/a.png".
        const size_t query = name.find('?');
        if (query != std::string::npos)
            name.erase(query);
        // "::assets/x" is treated as the plain name "x". Any other "::" path is a disk path,
        // relative to the parent of the assets folder, and is tested on disk directly.
        if (name.rfind("::assets/", 0) == 0)
            name.erase(0, 9);
        else if (name.rfind("::", 0) == 0)
            return fs::exists(mAssets.parent_path() / name.substr(2));
        // Built-in names are compared case-insensitively and resolve without any file.
        if (std::find_if(std::begin(kBuiltInNames), std::end(kBuiltInNames), [&](const char* b) {
                return Lower(name) == b;
            }) != std::end(kBuiltInNames))
            return true;
        if (FileExists(name.c_str()))
            return true;
        // A dot after the last slash means the name already has an extension, so no others are
        // tried. A missing "gpx/back.png" fails, while "gpx/back" goes on to try each standard
        // extension.
        const size_t slash = name.rfind('/');
        if (name.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos)
            return false;
        // kStandardExtensions ends with a null entry, which stops the loop.
        for (const char* const* e = TAssetMap::kStandardExtensions; *e; ++e) {
            if (FileExists((name + *e).c_str()))
                return true;
        }
        return false;
    }

    void NeedName(const std::string& name, const std::string& where) {
        if (!Resolves(name))
            Problem(where + ": \"" + name + "\" is missing");
    }

    // Reads every .cpp and .h file under the folder; "where" is the path relative to the folder's
    // parent, for example "src/x.cpp". Each literal is checked for script names. Literals that
    // look like file names with a data extension are recorded in codeNames and must resolve.
    // Labels and short asset names come from calls found in the comment-blanked text, so calls
    // inside comments count for nothing.
    void ScanCode(const fs::path& folder) {
        // Labels are what the string table is asked for; a window's style
        // table has a GetString of its own, whose keys are no labels.
        static const std::regex labelCall(
            R"re((?:\w*StringTable\w*\s*(?:\(\s*\))?\s*(?:->|\.)\s*GetString|\bGetLabelText|\bGetLocalizedString)\s*\(\s*(?:TString\s*\(\s*)?"([^"]*)")re");
        // Captures the first argument of these calls when it is a string literal, bare or wrapped
        // in TString(...). GetSound(TString("click")) gives "click"; arguments built at run time
        // are not seen.
        static const std::regex assetCall(
            R"re((?:GetSound|GetTexture|GetAnimatedTexture|PlaySoundAsset|GetMusic)\s*\(\s*(?:TString\s*\(\s*)?"([^"]*)")re");
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            // The extension test is case-sensitive, so ".CPP" files are not read.
            if (!it->is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            const std::string text = ReadText(path);
            const std::string where = fs::relative(path, folder.parent_path()).string();
            for (const std::string& literal : CppLiterals(text)) {
                // Runs before the file-name filter, because a statement literal such as
                // "DoModal('scripts/pause.lua')" is no file name but still names a script.
                NameScripts(literal, where, "");
                if (!LooksLikeFileName(literal) || !HasDataExtension(literal))
                    continue;
                const std::string name = CheckableName(literal);
                if (name.empty())
                    continue;
                mReport.codeNames.insert(name);
                NeedName(name, where);
            }
            const std::string code = WithoutComments(text, false);
            std::set<std::string> labels, shortNames;
            Collect(code, labelCall, 1, labels);
            Collect(code, assetCall, 1, shortNames);
            // The multimap keeps one entry per file that uses a label, so a missing label is
            // reported for each such file.
            for (const std::string& label : labels)
                mLabelUses.emplace(label, where);
            for (const std::string& name : shortNames)
                mShortNameUses.emplace(name, where);
        }
    }

    // For each .lua file under assets/scripts: checks that it compiles, checks the file names its
    // literals give, and records its labels. The script is loaded by its assets-relative name, so
    // the engine finds it through the file system CheckAssets set up.
    void CheckScripts() {
        // labelKey catches `label = "..."` in tables or assignments; labelCall catches
        // GetString("..."). Both take single or double quotes.
        static const std::regex labelKey(R"re(\blabel\s*=\s*["']([^"']*)["'])re");
        static const std::regex labelCall(R"re(\bGetString\s*\(\s*["']([^"']*)["'])re");
        const fs::path scripts = mAssets / "scripts";
        std::error_code error;
        if (!fs::is_directory(scripts, error))
            return;
        // One Lua state serves every file. When it cannot be made, each script is reported with
        // "no script engine".
        lua_State* state = LuaOpenState();
        for (auto it = fs::recursive_directory_iterator(scripts, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file() || it->path().extension() != ".lua")
                continue;
            ++mReport.filesChecked;
            const std::string name = fs::relative(it->path(), mAssets).generic_string();
            const int status = state ? LuaLoadFile(state, name.c_str()) : -1;
            if (status != 0) {
                const char* message = state ? lua_tostring(state, -1) : "no script engine";
                // The error value may not be a string, in which case lua_tostring gives null and
                // "?" is printed.
                Problem(name + ": does not compile: " + (message ? message : "?"));
            }
            if (state)
                lua_settop(state, 0);
            const std::string text = ReadText(it->path());
            for (const std::string& literal : LuaLiterals(text)) {
                // The script's own name is passed as self, so a script that mentions itself does
                // not count as named.
                NameScripts(literal, name, name);
                // In Lua, a literal that starts with a data folder also counts, so an
                // extensionless "gpx/back" is checked through the standard extensions.
                if (!LooksLikeFileName(literal) ||
                    !(HasDataExtension(literal) || StartsWithDataFolder(literal)))
                    continue;
                const std::string checked = CheckableName(literal);
                if (!checked.empty())
                    NeedName(checked, name);
            }
            const std::string code = WithoutComments(text, true);
            std::set<std::string> labels;
            Collect(code, labelKey, 1, labels);
            Collect(code, labelCall, 1, labels);
            for (const std::string& label : labels)
                mLabelUses.emplace(label, name);
        }
        if (state)
            lua_close(state);
    }

    // The scripts named in a literal of `where` must be there; a script
    // naming itself (`self`) does not count as named.
    void NameScripts(const std::string& literal, const std::string& where,
                     const std::string& self) {
        // Every script found is recorded as named. Only when the whole literal is not itself a
        // file name (a statement) is the script checked here; a literal that is a file name is
        // already checked by the caller.
        for (const std::string& script : ScriptNames(literal)) {
            if (script == self)
                continue;
            mNamedScripts.insert(script);
            if (!LooksLikeFileName(literal))
                NeedName(script, where);
        }
    }

    // Every script under scripts/ is opened or read by name somewhere: by
    // the code or by another script.
    void CheckScriptsAreNamed() {
        // Must run after ScanCode and CheckScripts have filled mNamedScripts. Names are compared
        // exactly, case included, in forward-slash form such as "scripts/ui/pause.lua".
        const fs::path scripts = mAssets / "scripts";
        std::error_code error;
        if (!fs::is_directory(scripts, error))
            return;
        for (auto it = fs::recursive_directory_iterator(scripts, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file() || it->path().extension() != ".lua")
                continue;
            const std::string name = fs::relative(it->path(), mAssets).generic_string();
            if (!mNamedScripts.count(name))
                Problem(name + ": nothing names this script");
        }
    }

    // The root each reader expects: by file name, else by place.
    static std::set<std::string> ExpectedRoots(const std::string& relative) {
        // Keys are lower-case paths relative to the assets folder, matched against the lower-cased
        // relative path.
        static const std::map<std::string, std::string> kByName = {
            {"settings.xml", "settings"}, {"strings.xml", "Workbook"},  {"assets.xml", "assets"},
            {"fx.xml", "FXFiles"},        {"xsell/xsell.xml", "xsell"},
        };
        const std::string lower = Lower(relative);
        if (const auto found = kByName.find(lower); found != kByName.end())
            return {found->second};
        // For example, "loc/en/strings.xml" must have a "Workbook" root; the top-level
        // "strings.xml" is caught by name before this point.
        if (lower.rfind("loc/", 0) == 0 && lower.find("/string") != std::string::npos)
            return {"Workbook"};
        // Any other top-level XML file must have an "xmlData" root.
        if (lower.find('/') == std::string::npos)
            return {"xmlData"};
        // Deeper files may use any of these five roots.
        return {"sequence", "parsys", "path", "Cutscene", "xmlData"};
    }

    void CheckXml(const fs::path& path, const std::string& relative) {
        TXmlNode document;
        // The "::" prefix makes the framework load the file by its disk path.
        document.LoadFile(TString(("::" + path.string()).c_str()));
        const TXmlNode* root = nullptr;
        // The first element: declarations ("?xml", "?mso-application") and
        // comments come before it.
        for (size_t i = 0; i < document.GetChildCount() && !root; ++i) {
            const TXmlNode* child = document.GetChild(i);
            const std::string name = child->GetName().ToStd();
            if (!name.empty() && name[0] != '?' && name[0] != '!')
                root = child;
        }
        const std::set<std::string> expected = ExpectedRoots(relative);
        // No such element means the file did not parse or held no element.
        if (!root) {
            Problem(relative + ": does not parse as XML");
            return;
        }
        const std::string rootName = root->GetName().ToStd();
        if (!expected.count(rootName)) {
            std::string wanted;
            // Lists the allowed roots in the set's order, for example "Cutscene" or "parsys" or
            // "path" or "sequence" or "xmlData".
            for (const std::string& e : expected)
                wanted += (wanted.empty() ? "\"" : " or \"") + e + "\"";
            Problem(relative + ": root \"" + rootName + "\", its reader expects " + wanted);
            return;
        }
        // String tables hold labels and text, not file names, so they are not scanned.
        if (rootName == "Workbook")
            return;
        // The asset list feeds the short-name and card-back checks, and is then also scanned for
        // file names like every other XML file.
        if (rootName == "assets") {
            CollectAssetNames(*root);
            CheckLevelGroups(*root, relative);
        }
        // The XML file's folder relative to assets, empty at the top level, lets ScanXmlNames try
        // names beside the file first.
        const std::string folder = fs::path(relative).parent_path().generic_string();
        ScanXmlNames(*root, rootName, folder, relative);
    }

    // Walks the whole tree; every element with a "name" attribute adds that name, whatever the
    // element is called.
    void CollectAssetNames(const TXmlNode& node) {
        TString name;
        if (node.GetAttribute(name, "name")) {
            mAssetListNames.insert(name.ToStd());
            // The first entry of a name is the one the game finds.
            if (node.GetName().ToStd() == "image")
                mImagePaths.emplace(name.ToStd(), node.GetAttribute("path").ToStd());
        }
        for (size_t i = 0; i < node.GetChildCount(); ++i)
            CollectAssetNames(*node.GetChild(i));
    }

    // A level group may name a fixed asset (the loading screen decodes it
    // ahead of the board), but only as the fixed list has it: the level's
    // own file would never be shown.
    void CheckLevelGroups(const TXmlNode& root, const std::string& where) {
        // Maps each fixed asset's name to its path; when a name repeats, the first entry is kept.
        std::map<std::string, std::string> fixedPaths;
        if (const TXmlNode* fixed = root.FindChild("fixedAssets")) {
            for (size_t i = 0; i < fixed->GetChildCount(); ++i) {
                const TXmlNode& entry = *fixed->GetChild(i);
                fixedPaths.emplace(entry.GetAttribute("name").ToStd(),
                                   entry.GetAttribute("path").ToStd());
            }
        }
        const TXmlNode* levels = root.FindChild("levelAssets");
        for (size_t i = 0; levels && i < levels->GetChildCount(); ++i) {
            const TXmlNode& level = *levels->GetChild(i);
            for (size_t j = 0; j < level.GetChildCount(); ++j) {
                const TXmlNode& entry = *level.GetChild(j);
                const auto fixed = fixedPaths.find(entry.GetAttribute("name").ToStd());
                const std::string path = entry.GetAttribute("path").ToStd();
                // A level entry passes when it is not named like a fixed asset or has the fixed
                // path. If fixed "Board" is "gpx/board.png", a level's "Board" at
                // "gpx/l3/board.png" is reported.
                if (fixed != fixedPaths.end() && fixed->second != path)
                    Problem(where + ": level " + level.GetAttribute("id").ToStd() + "'s \"" +
                            fixed->first + "\" is the fixed asset " + fixed->second + ", not " +
                            path);
            }
        }
    }

    // Checks every attribute value and every leaf element's text as a possible file name, then
    // recurses into the children with the same root name and folder.
    void ScanXmlNames(const TXmlNode& node, const std::string& rootName, const std::string& folder,
                      const std::string& where) {
        auto check = [&](const std::string& value, bool besideFirst) {
            // In a "sequence", only values with a data extension count; elsewhere a data-folder
            // prefix also makes a value a name.
            if (!LooksLikeFileName(value) ||
                !(HasDataExtension(value) ||
                  (rootName != "sequence" && StartsWithDataFolder(value))))
                return;
            const std::string name = CheckableName(value);
            if (name.empty())
                return;
            // An animation's picture, a path's particle file and an
            // emitter's texture lie beside the file that names them first.
            if (besideFirst && !folder.empty() && Resolves(folder + "/" + name))
                return;
            NeedName(name, where);
        };
        const bool image = rootName == "sequence" && node.GetName().ToStd() == "img";
        const bool parsys = rootName == "path" && node.GetName().ToStd() == "parsys";
        const bool emitter = rootName == "parsys" && node.GetName().ToStd() == "emitter";
        // A cut-scene's "text" parameter names a string-table label.
        const bool textParam = rootName == "Cutscene" && Lower(node.GetName().ToStd()) == "param" &&
                               node.GetAttribute("name").View() == "text";
        for (size_t i = 0; i < node.GetAttributeCount(); ++i) {
            const TXmlAttribute* attribute = node.GetAttributeAt(i);
            const std::string key = attribute->mName.ToStd();
            const std::string value = attribute->mValue.ToStd();
            // A cut-scene's "text" attributes are labels, so they go to the label check rather
            // than the name check.
            if (rootName == "Cutscene" && key == "text")
                mLabelUses.emplace(value, where);
            else if (textParam && key == "value")
                mLabelUses.emplace(value, where);
            else if (rootName == "Cutscene" && key == "font" && !value.empty())
                NeedName("loc/en/" + value, where); // a text style's font, under the locale
            else
                check(value, (image && (key == "name" || key == "mask")) ||
                                 (parsys && key == "file") || (emitter && key == "texture"));
        }
        // Only leaf elements have their text checked; text inside elements that have children is
        // not.
        if (node.GetChildCount() == 0)
            check(node.GetText().ToStd(), false);
        for (size_t i = 0; i < node.GetChildCount(); ++i)
            ScanXmlNames(*node.GetChild(i), rootName, folder, where);
    }

    void CheckImageSize(const fs::path& path, const std::string& relative) {
        const std::string bytes = ReadText(path);
        // Reads a big-endian 32-bit value. It gives 0 past the end, so a short file ends with a
        // zero size and is reported.
        auto be32 = [&](size_t at) {
            return at + 4 <= bytes.size()
                       ? (uint32_t(uint8_t(bytes[at])) << 24) |
                             (uint32_t(uint8_t(bytes[at + 1])) << 16) |
                             (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3])
                       : 0u;
        };
        uint32_t width = 0, height = 0;
        const std::string extension = Lower(path.extension().string());
        // In a PNG, the 8-byte signature is followed by the IHDR chunk's length and type, which
        // puts the width at byte 16 and the height at byte 20.
        if (extension == ".png" && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
            width = be32(16);
            height = be32(20);
        } else if (extension == ".jpg") {
            // In a JPEG, the walk starts past the two-byte start marker. Each segment is 0xFF, a
            // marker byte and a two-byte length that counts itself, hence `at += 2 + length`.
            for (size_t at = 2; at + 9 < bytes.size();) {
                // A byte other than 0xFF where a segment should start ends the walk with no size.
                if (uint8_t(bytes[at]) != 0xFF)
                    break;
                const uint8_t marker = uint8_t(bytes[at + 1]);
                const size_t length = (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
                // The frame markers 0xC0 to 0xCF, minus 0xC4, 0xC8 and 0xCC, hold a precision byte
                // and then the height and width.
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                    marker != 0xCC) {
                    height = (uint8_t(bytes[at + 5]) << 8) | uint8_t(bytes[at + 6]);
                    width = (uint8_t(bytes[at + 7]) << 8) | uint8_t(bytes[at + 8]);
                    break;
                }
                at += 2 + length;
            }
        } else if (extension == ".jp2") {
            // In JPEG 2000, the first "ihdr" is used; the height, then the width, follow the
            // 4-byte type.
            const size_t box = bytes.find("ihdr");
            if (box != std::string::npos) {
                height = be32(box + 4);
                width = be32(box + 8);
            }
        }
        // For example, 2048x512 is reported as larger than 1024 pixels a side.
        if (width == 0 || height == 0)
            Problem(relative + ": not a picture its extension says");
        else if (width > kSideLimit || height > kSideLimit)
            Problem(relative + ": " + std::to_string(width) + "x" + std::to_string(height) +
                    " is larger than " + std::to_string(kSideLimit) + " pixels a side");
    }

    void CheckSound(const fs::path& path, const std::string& relative) {
        TOggDataSource source;
        // The framework's decoder opens the file by its "::" disk path.
        if (!source.Open(TString(("::" + path.string()).c_str()), true)) {
            Problem(relative + ": not Ogg Vorbis that our decoder opens");
            return;
        }
        std::vector<char> chunk(1 << 16);
        uint64_t total = 0;
        for (;;) {
            // Reads in 64 KiB chunks, passing the running total as the offset, until a read
            // returns nothing.
            const uint32_t got = source.Read(chunk.data(), static_cast<uint32_t>(total),
                                             static_cast<uint32_t>(chunk.size()));
            if (got == 0)
                break;
            total += got;
        }
        // The file must have one or two channels and a non-zero sample rate, and must decode to
        // exactly GetSize bytes.
        if (source.GetChannels() < 1 || source.GetChannels() > 2 || source.GetSampleRate() == 0 ||
            total == 0 || total != source.GetSize())
            Problem(relative + ": decodes " + std::to_string(total) + " of " +
                    std::to_string(source.GetSize()) + " bytes");
    }

    // Checks every regular file under assets by extension: XML roots and names, picture sizes,
    // sound decoding and the font header. Other files are skipped and not counted in filesChecked.
    void CheckFiles() {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(mAssets, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file())
                continue;
            const std::string relative = fs::relative(it->path(), mAssets).generic_string();
            const std::string extension = Lower(it->path().extension().string());
            if (extension == ".xml") {
                CheckXml(it->path(), relative);
            } else if (extension == ".png" || extension == ".jpg" || extension == ".jp2") {
                CheckImageSize(it->path(), relative);
            } else if (extension == ".ogg") {
                CheckSound(it->path(), relative);
            } else if (extension == ".mvec") {
                // A .mvec file counts as a font only when its first four bytes are "MVC4".
                if (ReadText(it->path()).compare(0, 4, "MVC4") != 0)
                    Problem(relative + ": not an MVC4 font");
            } else {
                continue;
            }
            ++mReport.filesChecked;
        }
    }

    void CheckLabels() {
        TStringTable table;
        // The base table loads first, then the locale's table, both by name through the file
        // system.
        table.LoadFile("strings.xml");
        table.LoadFile(TString((std::string("loc/") + kLocale + "/strings.xml").c_str()));
        for (const auto& [label, where] : mLabelUses) {
            if (!IsTranslatedLabel(label))
                continue;
            // Every translated label is recorded in the report, found or not.
            mReport.labels.insert(label);
            if (!table.FindStored(TString(label.c_str())))
                Problem(where + ": label \"" + label + "\" is not in the string table");
        }
    }

    void CheckShortNames() {
        for (const auto& [name, where] : mShortNameUses) {
            // A short name passes if any asset-list element carries it as its name, or if it
            // resolves as a file name.
            if (!mAssetListNames.count(name) && !Resolves(name))
                Problem(where + ": asset \"" + name + "\" is not in assets.xml");
        }
    }

    // The board's card backs and the tile kinds' faces, as the asset list
    // names them; checked when the list has both backs.
    void CheckCardBacks() {
        // Without both back images in the asset list, nothing here is checked.
        const auto back = mImagePaths.find("Card");
        const auto marked = mImagePaths.find("BonusCard");
        if (back == mImagePaths.end() || marked == mImagePaths.end())
            return;
        std::vector<TilePicture> faces;
        // Kinds from 1 up to kTileKindCount - 1; kinds with no image in the asset list are left
        // out.
        for (int kind = 1; kind < kTileKindCount; ++kind) {
            const auto face = mImagePaths.find(TileKindName(kind));
            if (face != mImagePaths.end())
                faces.push_back({face->first, face->second});
        }
        for (const std::string& problem :
             CheckMarkedBack({back->first, back->second}, {marked->first, marked->second}, faces))
            Problem(problem);
        // Every ordinary kind (the kinds a marked Rome slot is dealt) has a
        // marked face.
        std::vector<MarkedFace> markedFaces;
        // From kTileStar to kTileMushroom inclusive. A kind without a face is skipped; a face
        // without its " marked" twin is reported and left out of the face check.
        for (int kind = kTileStar; kind <= kTileMushroom; ++kind) {
            const std::string name = TileKindName(kind);
            const auto face = mImagePaths.find(name);
            const auto twin = mImagePaths.find(name + " marked");
            if (face == mImagePaths.end())
                continue;
            if (twin == mImagePaths.end()) {
                Problem("assets.xml: the face \"" + name + "\" has no marked face \"" + name +
                        " marked\"");
                continue;
            }
            markedFaces.push_back({{face->first, face->second}, {twin->first, twin->second}});
        }
        for (const std::string& problem : CheckMarkedFaces(
                 {back->first, back->second}, {marked->first, marked->second}, markedFaces))
            Problem(problem);
    }

private:
    fs::path mAssets;
    Report& mReport;
    std::multimap<std::string, std::string> mLabelUses;     // label -> where
    std::multimap<std::string, std::string> mShortNameUses; // name -> where
    // Every "name" attribute found in an XML file whose root is "assets".
    std::set<std::string> mAssetListNames;
    std::map<std::string, std::string> mImagePaths; // short name -> path
    // Filled by NameScripts during ScanCode and CheckScripts, and read by CheckScriptsAreNamed.
    std::set<std::string> mNamedScripts;
};

} // namespace

namespace {

// Rebuilds the files the plan in metamap.xml yields and compares them byte for byte with those on
// disk. If reading the plan gives problems, they are reported and nothing is compared. Missing
// products are reported but not counted as checked.
void CheckWorldMap(const fs::path& folder, Report& report) {
    const worldgen::Plan plan = worldgen::ReadPlan((folder / "metamap.xml").string());
    for (const std::string& problem : plan.problems)
        report.problems.push_back(problem);
    if (!plan.problems.empty())
        return;
    for (const worldgen::Product& product : worldgen::Products(plan)) {
        std::error_code error;
        if (!fs::is_regular_file(folder / product.path, error)) {
            report.problems.push_back(product.path + ": missing; tools/worldgen makes it");
            continue;
        }
        ++report.filesChecked;
        if (ReadText(folder / product.path) != product.bytes)
            report.problems.push_back(product.path +
                                      ": not what tools/worldgen makes of metamap.xml");
    }
}

} // namespace

// Runs every check on one assets folder and returns the collected problems and counts. A folder
// that does not exist gives a single problem, and nothing is set up or checked.
Report CheckAssets(const fs::path& assets, const Sources& sources) {
    Report report;
    std::error_code error;
    const fs::path folder = fs::absolute(assets, error);
    if (!fs::is_directory(folder, error)) {
        report.problems.push_back(assets.string() + ": no assets folder");
        return report;
    }
    // Clears the registry and the user, common and desktop folders, so that names resolve only
    // inside this assets folder.
    ClearNameRegistry();
    SetUserDataFolder(TString());
    SetCommonDataFolder(TString());
    SetDesktopFolder(TString());
    SetAssetsFolder(TString(folder.string().c_str()));
    InitFileSystem();

    Checker checker(folder, report);
    checker.CheckFiles(); // first: it collects the asset list's names
    for (const fs::path& code : sources.codeFolders)
        checker.ScanCode(code);
    checker.CheckScripts();
    checker.CheckScriptsAreNamed();
    checker.CheckLabels();
    checker.CheckShortNames();
    checker.CheckCardBacks();
    // The world map's script and path effects are made from the node table:
    // where they are, they must be what it makes now (a folder without the
    // map leaves its absence to the name checks).
    if (fs::is_regular_file(folder / "metamap.xml", error) &&
        fs::is_regular_file(folder / "scripts" / "worldmap.lua", error))
        CheckWorldMap(folder, report);
    // The game's tables, when the folder holds them.
    if (fs::is_regular_file(folder / "config.xml", error)) {
        // Reads the game's tables from the folder by its "::" disk path and adds each lint problem
        // to the report.
        for (const std::string& problem :
             LoadAndLintGameData(TString(("::" + folder.string()).c_str())))
            report.problems.push_back(problem);
        // Drops the tables loaded for the lint.
        ResetGameData();
    }

    // Clears the registry again and sets the assets folder back to the relative "assets" name.
    ClearNameRegistry();
    SetAssetsFolder(TString("assets"));
    return report;
}

} // namespace datacheck
