// The main of a fuzz target in the test build: runs the target once on every
// input file it is given, and on every file below each folder it is given, in
// name order. A crash or a sanitizer report ends the program as it would end
// the fuzzer; a folder that does not exist counts as empty.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace
{
std::vector<juce::File> inputsIn (const juce::File& place)
{
    if (place.existsAsFile())
        return { place };

    std::vector<juce::File> inputs;

    for (const auto& entry : juce::RangedDirectoryIterator (place, true, "*", juce::File::findFiles))
        if (! entry.isHidden() && ! entry.getFile().getFileName().startsWithChar ('.'))
            inputs.push_back (entry.getFile());

    std::sort (inputs.begin(),
               inputs.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return inputs;
}
} // namespace

int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    int count = 0;

    for (int i = 1; i < argc; ++i)
    {
        for (const auto& input : inputsIn (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i])))
        {
            juce::MemoryBlock bytes;

            if (! input.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }

            std::fprintf (stderr, "replaying %s\n", input.getFullPathName().toRawUTF8());
            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++count;
        }
    }

    std::fprintf (stderr, "replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
