// quavir-artwork: draws the editor's pictures (the background panel and the
// widget images) with JUCE's software renderer and writes them as PNG files.
//
//   quavir-artwork [FOLDER]           writes the pictures into FOLDER (default: resources)
//   quavir-artwork --check [FOLDER]   exits 1 when a committed picture differs from what it would write
//
// Everything is drawn from fixed numbers, one seeded random generator and the
// DejaVu font of the Debian package fonts-dejavu-core, so a rerun writes the
// same bytes on every machine.
#include "Artwork.h"

#include <iostream>

int main (int argc, char* argv[])
{
    bool check = false;
    juce::String folderArg = "resources";
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::String::fromUTF8 (argv[i]);
        if (a == "--check")
            check = true;
        else if (a == "--help" || a == "-h")
        {
            std::cout << "usage: quavir-artwork [--check] [FOLDER]\n";
            return 0;
        }
        else
            folderArg = a;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderArg);

    juce::String error;
    const auto pictures = artwork::drawAll (error);
    if (pictures.empty())
    {
        std::cerr << "quavir-artwork: " << error << std::endl;
        return 1;
    }

    juce::StringArray stale;
    for (const auto& p : pictures)
    {
        const auto file = folder.getChildFile (p.fileName);
        if (check)
        {
            juce::MemoryBlock existing;
            if (! file.loadFileAsData (existing) || existing != p.png)
                stale.add (p.fileName);
        }
        else if (! file.replaceWithData (p.png.getData(), p.png.getSize()))
        {
            std::cerr << "quavir-artwork: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    if (! stale.isEmpty())
    {
        std::cout << "out of date: " << stale.joinIntoString (", ") << std::endl;
        return 1;
    }

    std::cout << (check ? "all " : "wrote ") << pictures.size()
              << (check ? " pictures are up to date" : " pictures") << std::endl;
    return 0;
}
