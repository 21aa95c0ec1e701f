// The preset document: any text as the controller's preset answer is imported,
// the pages the page chooser offers are laid out as the preset view lays them
// out (each that shows something of the document, and one that shows nothing),
// the response rules are queried (inside and outside their arrays), and the
// exports must read back as the records they were made from.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/JsonText.h"
#include "model/Json.h"
#include "model/PresetModel.h"
#include "views/PresetView.h"

#include <set>
#include <utility>
#include <vector>

namespace
{
// The framework's reader makes -2147483648 a 64-bit number: it reads the digits, then the sign.
bool isWholeNumber (const juce::var& value, int expected)
{
    return (value.isInt() || value.isInt64()) && (juce::int64) value == expected;
}

constexpr int numPagesShown = 12;

using Place = std::pair<int, int>; // page number, slot

// Every page and slot that a control names, each once: a lookup finds the
// first control of a place, so the others on it would repeat the same checks.
std::vector<Place> placesOfControls (Model::Preset& preset)
{
    std::set<Place> seen;
    std::vector<Place> places;

    for (const auto& control : preset.getAllControls())
        if (seen.insert ({ control.pageNumber, control.slot }).second)
            places.push_back ({ control.pageNumber, control.slot });

    return places;
}

// The pages the page chooser offers that show something of the document, and
// the first page that shows nothing of it, if any: every such page is laid out
// alike, whatever the document.
std::vector<int> pagesToShow (Model::Preset& preset)
{
    std::set<int> used;

    for (const auto& control : preset.getAllControls())
        used.insert (control.pageNumber);

    for (const auto& group : preset.getGroups())
        used.insert (group.pageNumber);

    std::vector<int> pages;
    bool emptyPageShown = false;

    for (int page = 0; page < numPagesShown; ++page)
    {
        if (used.count (page) == 0)
        {
            if (emptyPageShown)
                continue;

            emptyPageShown = true;
        }

        pages.push_back (page);
    }

    return pages;
}

void checkExportedControl (const juce::var& exported, const Model::Preset::Control& control)
{
    FUZZ_CHECK (exported.isObject());
    FUZZ_CHECK (isWholeNumber (exported["slot"], control.slot));
    FUZZ_CHECK (isWholeNumber (exported["pageNumber"], control.pageNumber));
    FUZZ_CHECK (JsonText::sameUtf16Units (exported["name"].toString(), control.name));
    FUZZ_CHECK (JsonText::sameUtf16Units (exported["color"].toString(), control.colour));
}

void checkExports (Model::Preset& preset, const std::vector<Place>& places)
{
    juce::Array<Model::Preset::Control> used;

    for (const auto& control : preset.getAllControls())
        if (control.isUsed)
            used.add (control);

    juce::var all;
    FUZZ_CHECK (juce::JSON::parse (preset.exportJson(), all).wasOk());
    FUZZ_CHECK (Json::size (all) == used.size());

    for (int i = 0; i < used.size(); ++i)
        checkExportedControl (Json::element (all, i), used.getReference (i));

    for (const auto& [page, slot] : places)
    {
        juce::var one;
        FUZZ_CHECK (juce::JSON::parse (preset.exportControlJson (page, slot), one).wasOk());
        checkExportedControl (one, preset.getControl (page, slot));
    }
}

void queryRules (const Model::Preset& preset, const juce::var& document)
{
    const int outside[] = { -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };

    for (const auto index : outside)
    {
        FUZZ_CHECK (preset.getNumPatches (index) == 0);
        FUZZ_CHECK (preset.getNumResponses (0, index) == 0);
        FUZZ_CHECK (preset.getHeader (0, 0, index).isEmpty());
        FUZZ_CHECK (preset.getRules (index, 0, 0).isEmpty());
    }

    const auto numDevices = juce::jmin (4, Json::size (Json::property (document, "devices")));

    for (int device = 0; device < numDevices; ++device)
    {
        const auto numPatches = juce::jmin (4, preset.getNumPatches (device));

        for (int patch = 0; patch < numPatches; ++patch)
        {
            const auto numResponses = juce::jmin (4, preset.getNumResponses (device, patch));

            for (int response = 0; response < numResponses; ++response)
            {
                preset.getHeader (device, patch, response);
                const auto rules = preset.getRules (device, patch, response);

                for (int i = 0; i < juce::jmin (4, rules.size()); ++i)
                {
                    const auto& rule = rules.getReference (i);
                    preset.getRulesByByte (device, patch, response, rule.byte);
                    preset.getRulesByParameter (device, patch, response, rule.id);

                    int matching = 0;

                    for (const auto& other : rules)
                        matching += other.byte == rule.byte && other.id == rule.id ? 1 : 0;

                    FUZZ_CHECK (preset.getRulesByByteParameter (device, patch, response, rule.byte, rule.id).size()
                                == matching);
                }
            }
        }
    }
}
} // namespace

namespace
{
// One document and one view for every input, as the main window keeps them.
struct Window
{
    Window() { view.setSize (1000, 700); }

    Model::Preset preset;
    PresetView view{ preset };
};

Window& window()
{
    // Kept to the end of the process, like the application's.
    static auto* const shown = new Window();
    return *shown;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzFramework::initialise();
    window().view.reload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    FuzzFramework::initialise();

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    auto& preset = window().preset;
    auto& view = window().view;
    const auto imported = preset.importJson (text);

    juce::var document;
    FUZZ_CHECK (Json::parse (text, document).wasOk() == imported);

    if (! imported)
    {
        FUZZ_CHECK (preset.getAllControls().isEmpty() && preset.getPages().isEmpty() && preset.getGroups().isEmpty());
        return 0;
    }

    preset.getName();
    const auto places = placesOfControls (preset);

    for (const auto& [page, slot] : places)
        FUZZ_CHECK (preset.contains (preset.getControl (page, slot)));

    // As after every import: the page shown before, then each page chosen.
    view.reload();

    for (const auto page : pagesToShow (preset))
        view.setCurrentPageNumber (page);

    FUZZ_CHECK (FuzzFramework::runPostedMessages());

    queryRules (preset, document);
    checkExports (preset, places);
    return 0;
}
