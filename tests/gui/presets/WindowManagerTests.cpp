// The window manager and its windows, clicked through on real components over a
// stand-in editor, with a real processor behind them.

#include "presets/PresetFixture.h"
#include "tests/support/GrowingStates.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

using namespace guitest;

namespace
{
juce::Point<int> screenOf (juce::Component& c) { return c.getScreenPosition(); }

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}

PresetItem* rowFor (PresetFileViewer& column, const juce::String& fileName)
{
    for (auto& row : column.items)
        if (row->file.getFileName() == fileName)
            return row.get();
    return nullptr;
}
} // namespace

TEST_F (PresetFixture, EveryWindowHasItsSizeCentredOverTheEditorOnTheDesktop)
{
    const struct { WindowManager::WindowId id; int w, h; } windows[] = {
        { WindowManager::presetBrowser, 640, 512 }, { WindowManager::presetSave, 256, 160 },
        { WindowManager::presetOverwrite, 320, 160 }, { WindowManager::settingsWindow, 256, 320 },
        { WindowManager::credits, 256, 336 },
    };
    const char* names[] = { "", "browser", "save", "overwrite", "settings", "credits" };

    for (const auto& w : windows)
    {
        manager->showWindow (w.id);
        pump();
        auto* window = manager->currentWindow.get();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_EQ (window->getParentComponent(), nullptr);
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_EQ (window->getWidth(), w.w);
        EXPECT_EQ (window->getHeight(), w.h);
        EXPECT_EQ (screenOf (*window) - screenOf (editor), juce::Point<int> ((768 - w.w) / 2, (624 - w.h) / 2));
        EXPECT_EQ (manager->contrast.getParentComponent(), &editor);
        EXPECT_EQ (manager->contrast.getBounds(), editor.getLocalBounds());
        saveSnapshot (*window, juce::String ("window-") + names[w.id]);
    }

    // The browser window sits at (64, 56) over the editor.
    manager->showWindow (WindowManager::presetBrowser);
    EXPECT_EQ (screenOf (*manager->currentWindow) - screenOf (editor), juce::Point<int> (64, 56));

    manager->showWindow (WindowManager::none);
    EXPECT_EQ (manager->currentWindow, nullptr);
    EXPECT_EQ (manager->contrast.getParentComponent(), nullptr);

    // An id outside the table opens nothing but still lays the contrast layer.
    manager->showWindow (9);
    EXPECT_EQ (manager->currentWindow, nullptr);
    EXPECT_EQ (manager->contrast.getParentComponent(), &editor);
}

TEST_F (PresetFixture, APressOnTheEditorOnlyClosesTheWindow)
{
    CommonButton underneath ("under");
    int clicks = 0;
    underneath.onClick = [&] { ++clicks; };
    editor.addAndMakeVisible (underneath);
    underneath.setBounds (600, 500, 100, 40);

    click (manager->settingsButton);
    EXPECT_EQ (manager->currentWindowId, WindowManager::settingsWindow);
    click (underneath);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    pump();
    click (underneath);
    EXPECT_EQ (clicks, 1);
    editor.removeChildComponent (&underneath);

    // Nothing is drawn over the editor to dim it.
    manager->showWindow (WindowManager::presetSave);
    EXPECT_EQ (pixel (editor, 10, 600), juce::Colours::darkgrey);
}

TEST_F (PresetFixture, SavingANewNameWritesItAndClosesTheWindowAfterTheClick)
{
    setParam ("MatterX", 0.3f);
    const auto saved = stateText();

    click (manager->presetSelector.saveButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetSave);
    auto* save = dynamic_cast<WindowPresetSave*> (manager->currentWindow.get());
    EXPECT_EQ (save->nameField.getText(), "untitled preset");
    saveSnapshot (*save, "save-window");
    juce::Component::SafePointer<juce::Component> window (save);

    typeNameAndConfirm ("  Warm pad.v2 ");
    // The window is out of sight at once and deleted once the click has returned.
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());
    pump();
    EXPECT_EQ (window.getComponent(), nullptr);

    const auto file = folders.user.getChildFile ("Warm pad.v2.preset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_EQ (filesIn (folders.user), 1);

    // Names musicians use are saved as typed.
    for (auto* name : { "Lead C# minor", "Pad #2", "Bass, dark" })
    {
        saveThroughWindows (name);
        ASSERT_EQ (manager->currentWindowId, WindowManager::none) << name;
        EXPECT_EQ (folders.user.getChildFile (juce::String (name) + ".preset").loadFileAsString(), saved) << name;
    }

    // Confirming without editing passes "untitled preset".
    click (manager->presetSelector.saveButton);
    click (dynamic_cast<WindowPresetSave*> (manager->currentWindow.get())->confirmButton);
    pump();
    EXPECT_TRUE (folders.user.getChildFile ("untitled preset.preset").existsAsFile());
}

TEST_F (PresetFixture, ARefusedNameKeepsTheWindowOpenWithAMessageAndWritesNothing)
{
    const juce::String names[] = { "", "   ", "../x", "/tmp/x", "~", "a/b", "..", " . ", ".hidden", "a:b",
                                   "tab\tname", "pad.", "CON", "com1.v2", juce::String::repeatedString ("n", 65) };
    for (const auto& name : names)
    {
        click (manager->presetSelector.saveButton);
        juce::Component::SafePointer<Window> window (manager->currentWindow.get());
        typeNameAndConfirm (name);
        pump();
        ASSERT_NE (window.getComponent(), nullptr) << "[" << name << "]";
        EXPECT_EQ (manager->currentWindowId, WindowManager::presetSave);
        EXPECT_TRUE (window->isVisible());
        EXPECT_TRUE (window->getProblem().isNotEmpty()) << "[" << name << "]";
        EXPECT_FALSE (folders.user.getChildFile (name + ".preset").exists()) << "[" << name << "]";
        EXPECT_FALSE (juce::File ("/tmp/x.preset").exists());
        if (&name != &names[std::size (names) - 1])
            click (dynamic_cast<WindowPresetSave*> (manager->currentWindow.get())->cancelButton);
    }
    EXPECT_EQ (filesIn (folders.user), 0);

    // The message replaces the prompt, in the warning colour.
    saveSnapshot (*manager->currentWindow, "save-window-refused");
    EXPECT_GT (warningPixels (manager->currentWindow->createComponentSnapshot ({ 0, 40, 256, 32 })), 10);

    // Cancel closes it.
    click (dynamic_cast<WindowPresetSave*> (manager->currentWindow.get())->cancelButton);
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
}

TEST_F (PresetFixture, AnExistingNameAsksBeforeOverwriting)
{
    setParam ("MatterX", 0.1f);
    saveThroughWindows ("Bass.v1");
    const auto file = folders.user.getChildFile ("Bass.v1.preset");
    const auto first = file.loadFileAsString();

    setParam ("MatterX", 0.9f);
    click (manager->presetSelector.saveButton);
    typeNameAndConfirm ("Bass.v1");
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetOverwrite);
    auto* overwrite = dynamic_cast<WindowPresetOverwrite*> (manager->currentWindow.get());
    EXPECT_EQ (overwrite->getPresetPath(), file);
    EXPECT_EQ (overwrite->getQuestion(), "A preset with the name \"Bass.v1\" already exists, would you like to overwrite?");
    saveSnapshot (*overwrite, "overwrite-window");

    // Cancel gives a fresh save window.
    click (overwrite->cancelButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetSave);
    EXPECT_EQ (dynamic_cast<WindowPresetSave*> (manager->currentWindow.get())->nameField.getText(), "untitled preset");
    EXPECT_EQ (file.loadFileAsString(), first);

    typeNameAndConfirm ("Bass.v1");
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetOverwrite);
    click (dynamic_cast<WindowPresetOverwrite*> (manager->currentWindow.get())->confirmButton);
    pump();
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    EXPECT_EQ (file.loadFileAsString(), stateText());
    EXPECT_NE (file.loadFileAsString(), first);
    EXPECT_EQ (filesIn (folders.user), 1);
}

TEST_F (PresetFixture, AFailedSaveKeepsTheOldPresetAndTheWindowOpen)
{
    saveThroughWindows ("Lead");
    const auto file = folders.user.getChildFile ("Lead.preset");
    const auto old = file.loadFileAsString();

    // A folder named like the preset: refused, nothing changes.
    folders.user.getChildFile ("Pad.preset").createDirectory();
    click (manager->presetSelector.saveButton);
    typeNameAndConfirm ("Pad");
    pump();
    EXPECT_EQ (manager->currentWindowId, WindowManager::presetSave);
    EXPECT_EQ (manager->currentWindow->getProblem(), WindowManager::folderNamedLikePresetMessage);
    EXPECT_TRUE (folders.user.getChildFile ("Pad.preset").isDirectory());

    // The disk refuses the write (as a full disk or a read-only folder would).
    setParam ("MatterX", 0.77f);
    click (dynamic_cast<WindowPresetSave*> (manager->currentWindow.get())->cancelButton);
    click (manager->presetSelector.saveButton);
    typeNameAndConfirm ("Lead");
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetOverwrite);
    {
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit old {}, limit {};
        getrlimit (RLIMIT_FSIZE, &old);
        limit = old;
        limit.rlim_cur = 16;
        setrlimit (RLIMIT_FSIZE, &limit);
        click (dynamic_cast<WindowPresetOverwrite*> (manager->currentWindow.get())->confirmButton);
        setrlimit (RLIMIT_FSIZE, &old);
    }
    pump();
    EXPECT_EQ (manager->currentWindowId, WindowManager::presetOverwrite);
    ASSERT_NE (manager->currentWindow, nullptr);
    EXPECT_EQ (manager->currentWindow->getProblem(), WindowManager::saveFailedMessage);
    saveSnapshot (*manager->currentWindow, "overwrite-window-failed");
    EXPECT_EQ (file.loadFileAsString(), old);
    EXPECT_EQ (filesIn (folders.user), 2) << "the preset and the folder, no partial file";
}

TEST_F (PresetFixture, StepsThroughTheRootInPathOrderWithSubfolders)
{
    const auto f = folders.factory;
    juce::StringArray order { "a.preset", "b.preset", "B/c.preset", "B/Deep/e.preset", "z.preset" };
    std::map<juce::String, float> matter;
    float x = 0.1f;
    for (auto& name : order)
    {
        setParam ("MatterX", x);
        matter[name] = param ("MatterX");
        f.getChildFile (name).getParentDirectory().createDirectory();
        ASSERT_TRUE (savePresetFile (processor.buildStateTree(), f.getChildFile (name)).wasOk());
        x += 0.15f;
    }
    f.getChildFile ("ignored.PRESET").replaceWithText ("x");
    f.createSymbolicLink (f.getChildFile ("B/loop"), true);
    // A user preset never comes up while stepping the factory root.
    savePresetFile (processor.buildStateTree(), folders.user.getChildFile ("user.preset"));

    auto& selector = manager->presetSelector;
    EXPECT_EQ (selector.browseButton.text, "select preset");

    juce::StringArray seen;
    for (int i = 0; i < 6; ++i)
    {
        const int before = side.applied;
        click (selector.nextButton);
        EXPECT_EQ (side.applied, before + 1);
        const auto name = selector.getCurrentFile().getRelativePathFrom (f);
        seen.add (name);
        EXPECT_FLOAT_EQ (param ("MatterX"), matter[name]) << name;
        EXPECT_EQ (selector.browseButton.text, presetDisplayName (selector.getCurrentFile()));
    }
    EXPECT_EQ (seen.joinIntoString ("|"), "a.preset|b.preset|B/c.preset|B/Deep/e.preset|z.preset|a.preset");

    click (selector.previousButton);
    EXPECT_EQ (selector.getCurrentFile(), f.getChildFile ("z.preset"));
    EXPECT_FLOAT_EQ (param ("MatterX"), matter["z.preset"]);

    // From a folder, previous gives the last file of the whole root.
    selector.setCurrentFile (f.getChildFile ("B"));
    EXPECT_EQ (selector.browseButton.text, "select preset");
    click (selector.previousButton);
    EXPECT_EQ (selector.getCurrentFile(), f.getChildFile ("z.preset"));
}

TEST_F (PresetFixture, AHostilePresetLeavesStateAndUndoHistoryAlone)
{
    const auto f = folders.factory;
    f.getChildFile ("1 not xml.preset").replaceWithText ("garbage");
    f.getChildFile ("2 other root.preset").replaceWithText ("<SETTINGS showCrosshair=\"1\"/>");
    f.getChildFile ("3 entities.preset").replaceWithText (
        "<!DOCTYPE VELDO_QUAVIR [<!ENTITY a \"x\">]><VELDO_QUAVIR v=\"&a;\"/>");
    f.getChildFile ("4 instruction.preset").replaceWithText ("<VELDO_QUAVIR><?x y?>z");
    f.getChildFile ("5 empty.preset").replaceWithText ("");

    setParam ("MatterY", 0.66f);
    processor.randomize();
    const auto before = stateText();
    const auto undoSteps = processor.undoManager.getUndoDescriptions().size();
    ASSERT_TRUE (processor.undoManager.canUndo());

    // Nothing loads, the selector goes on naming what is loaded (nothing yet),
    // says which file it could not read, and each step moves on.
    auto& selector = manager->presetSelector;
    const auto files = findPresetFiles (f, { ".preset" });
    ASSERT_EQ (files.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        click (selector.nextButton);
        EXPECT_EQ (side.applied, 0);
        EXPECT_EQ (stateText(), before);
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), undoSteps);
        EXPECT_EQ (selector.browseButton.text, "select preset");
        EXPECT_EQ (selector.getCurrentFile(), f);
        EXPECT_EQ (selector.getProblem(), "\"" + presetDisplayName (files[i]) + "\" could not be read.");
    }
}

TEST_F (PresetFixture, ARefusedPresetIsNeverShownAsTheLoadedOne)
{
    editor.addAndMakeVisible (manager->presetSelector.problemLine);
    manager->presetSelector.problemLine.setBounds (272, 37, 224, 12);

    const auto u = folders.user;
    setParam ("MatterX", 0.2f);
    ASSERT_TRUE (savePresetFile (processor.buildStateTree(), u.getChildFile ("1 one.preset")));
    const auto valid = presetText (processor.buildStateTree());
    u.getChildFile ("2 cut.preset").replaceWithText (valid.substring (0, valid.length() / 2));
    setParam ("MatterX", 0.6f);
    ASSERT_TRUE (savePresetFile (processor.buildStateTree(), u.getChildFile ("3 three.preset")));
    ASSERT_TRUE (u.getChildFile ("Elsewhere").createDirectory());
    u.getChildFile ("Elsewhere/garbage.preset").replaceWithText ("\x01\x02 not a preset");

    auto& selector = manager->presetSelector;
    selector.setCurrentFile (u.getChildFile ("1 one.preset"));
    const auto one = stateText();
    ASSERT_EQ (selector.browseButton.text, "1 one");
    EXPECT_TRUE (selector.getProblem().isEmpty());

    // Stepping onto the cut file: "1 one" still plays and is still named, the
    // user is told, and a save would not offer the refused file's name.
    click (selector.nextButton);
    EXPECT_EQ (stateText(), one);
    EXPECT_EQ (selector.browseButton.text, "1 one");
    EXPECT_EQ (selector.getCurrentFile(), u.getChildFile ("1 one.preset"));
    EXPECT_EQ (selector.getProblem(), "\"2 cut\" could not be read.");
    EXPECT_TRUE (selector.problemLine.isShowing());
    pump();
    saveSnapshot (editor, "selector-refused-preset");
    // The line under the selector shows in the warning colour.
    EXPECT_GT (warningPixels (editor.createComponentSnapshot ({ 272, 37, 224, 12 })), 10);

    // The next step goes on from the refused file, not back to it.
    click (selector.nextButton);
    EXPECT_EQ (selector.getCurrentFile(), u.getChildFile ("3 three.preset"));
    EXPECT_EQ (selector.browseButton.text, "3 three");
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.6f));
    EXPECT_TRUE (selector.getProblem().isEmpty()) << "a preset that loads clears the message";
    // And back: previous from "3 three" is the cut file again, then "1 one".
    click (selector.previousButton);
    EXPECT_EQ (selector.browseButton.text, "3 three");
    EXPECT_EQ (selector.getProblem(), "\"2 cut\" could not be read.");
    click (selector.previousButton);
    EXPECT_EQ (selector.browseButton.text, "1 one");
    EXPECT_EQ (stateText(), one);

    // In the browser: a click on the cut file leaves the loaded preset marked.
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    auto& right = *browser->columns[1];
    ASSERT_NE (rowFor (right, "2 cut.preset"), nullptr);
    click (*rowFor (right, "2 cut.preset"));
    EXPECT_EQ (stateText(), one);
    EXPECT_EQ (selector.browseButton.text, "1 one");
    EXPECT_TRUE (rowFor (right, "1 one.preset")->selected);
    EXPECT_FALSE (rowFor (right, "2 cut.preset")->selected);
    EXPECT_EQ (browser->pathLine.text, u.getChildFile ("1 one.preset").getFullPathName());
    EXPECT_EQ (browser->getProblem(), "\"2 cut\" could not be read.");
    pump();
    saveSnapshot (*manager->currentWindow, "browser-refused-preset");

    // A refused file in another folder: that folder stays listed, nothing marked in it.
    click (*rowFor (right, "Elsewhere"));
    ASSERT_EQ (right.folder, u.getChildFile ("Elsewhere"));
    EXPECT_EQ (selector.browseButton.text, "select preset");
    EXPECT_TRUE (browser->getProblem().isEmpty());
    click (*rowFor (right, "garbage.preset"));
    EXPECT_EQ (right.folder, u.getChildFile ("Elsewhere"));
    EXPECT_FALSE (rowFor (right, "garbage.preset")->selected);
    EXPECT_EQ (browser->pathLine.text, u.getChildFile ("Elsewhere").getFullPathName());
    EXPECT_EQ (selector.getCurrentFile(), u.getChildFile ("Elsewhere"));
    EXPECT_EQ (browser->getProblem(), "\"garbage\" could not be read.");
    EXPECT_EQ (stateText(), one);

    // Back to a good file: loaded, marked, the message gone.
    browser->navigateTo (u.getChildFile ("3 three.preset"));
    EXPECT_EQ (selector.browseButton.text, "3 three");
    EXPECT_TRUE (rowFor (right, "3 three.preset")->selected);
    EXPECT_TRUE (browser->getProblem().isEmpty());
    EXPECT_TRUE (selector.getProblem().isEmpty());
    click (browser->confirmButton);
    pump();
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.6f));
    EXPECT_EQ (selector.browseButton.text, "3 three");

    // A preset that became unreadable since it was chosen: confirm loads
    // nothing and says so.
    setParam ("MatterX", 0.9f);
    click (selector.browseButton);
    u.getChildFile ("3 three.preset").replaceWithText ("garbage");
    click (selector.getBrowser()->confirmButton);
    pump();
    EXPECT_FLOAT_EQ (param ("MatterX"), 0.9f);
    EXPECT_EQ (selector.getProblem(), "\"3 three\" could not be read.");
}

TEST_F (PresetFixture, PresetsWhoseNamesDifferOnlyInCaseAreTwo)
{
    setParam ("MatterX", 0.2f);
    saveThroughWindows ("Warm Pad");
    setParam ("MatterX", 0.8f);
    saveThroughWindows ("warm pad");
    const auto upper = folders.user.getChildFile ("Warm Pad.preset");
    const auto lower = folders.user.getChildFile ("warm pad.preset");
    ASSERT_TRUE (upper.existsAsFile());
    ASSERT_TRUE (lower.existsAsFile());
    EXPECT_EQ (manager->currentWindowId, WindowManager::none) << "the second is a new name, not an overwrite";
    const auto atUpper = processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.2f);
    const auto atLower = processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.8f);

    // Clicking "warm pad" in the browser marks that row alone and loads it.
    auto& selector = manager->presetSelector;
    selector.setCurrentFile (upper);
    ASSERT_FLOAT_EQ (param ("MatterX"), atUpper);
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    auto& right = *browser->columns[1];
    ASSERT_EQ (right.items.size(), 2u);
    EXPECT_EQ (right.items[0]->file, upper);
    EXPECT_TRUE (right.items[0]->selected);
    click (*rowFor (right, "warm pad.preset"));
    EXPECT_TRUE (rowFor (right, "warm pad.preset")->selected);
    EXPECT_FALSE (rowFor (right, "Warm Pad.preset")->selected);
    EXPECT_EQ (selector.getCurrentFile(), lower);
    EXPECT_EQ (selector.browseButton.text, "warm pad");
    EXPECT_FLOAT_EQ (param ("MatterX"), atLower);

    // Stepping visits both, in a fixed order, and wraps (the browser follows;
    // the contrast layer takes clicks on the editor meanwhile).
    selector.selectNextPreset();
    EXPECT_EQ (selector.getCurrentFile(), upper);
    EXPECT_FLOAT_EQ (param ("MatterX"), atUpper);
    EXPECT_TRUE (rowFor (right, "Warm Pad.preset")->selected);
    EXPECT_FALSE (rowFor (right, "warm pad.preset")->selected);
    click (browser->confirmButton);
    pump();
    click (selector.nextButton);
    EXPECT_EQ (selector.getCurrentFile(), lower);
    EXPECT_FLOAT_EQ (param ("MatterX"), atLower);
    click (selector.nextButton);
    EXPECT_EQ (selector.getCurrentFile(), upper);
    click (selector.previousButton);
    EXPECT_EQ (selector.getCurrentFile(), lower);
    EXPECT_EQ (selector.browseButton.text, "warm pad");

    // A root spelled in another case is another folder: nothing of the user
    // root is stepped from there.
    const auto otherCase = juce::File (folders.user.getFullPathName().toLowerCase());
    ASSERT_NE (otherCase, folders.user);
    selector.setCurrentFile (otherCase.getChildFile ("warm pad.preset"), false, false);
    EXPECT_EQ (selector.getRootFolder(), juce::File());
}

TEST_F (PresetFixture, ALinkedCollectionIsReachedThroughTheBrowserAndTheSteps)
{
    const auto collection = folders.root.getChildFile ("Collection");
    ASSERT_TRUE (collection.createDirectory());
    setParam ("MatterX", 0.3f);
    ASSERT_TRUE (savePresetFile (processor.buildStateTree(), collection.getChildFile ("linked.preset")));
    setParam ("MatterX", 0.7f);
    ASSERT_TRUE (savePresetFile (processor.buildStateTree(), folders.user.getChildFile ("own.preset")));
    ASSERT_TRUE (collection.createSymbolicLink (folders.user.getChildFile ("Collection"), true));
    ASSERT_TRUE (folders.user.createSymbolicLink (collection.getChildFile ("Back"), true));

    auto& selector = manager->presetSelector;
    selector.setCurrentFile (folders.user);
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    auto& right = *browser->columns[1];
    auto* linkRow = rowFor (right, "Collection");
    ASSERT_NE (linkRow, nullptr) << "the linked folder is listed";
    click (*linkRow);
    const auto linked = folders.user.getChildFile ("Collection");
    EXPECT_EQ (right.folder, linked);
    EXPECT_EQ (browser->columns[0]->folder, folders.user);
    ASSERT_NE (rowFor (right, "linked.preset"), nullptr);
    EXPECT_EQ (rowFor (right, "Back"), nullptr) << "a link back up is not offered";
    click (*rowFor (right, "linked.preset"));
    EXPECT_EQ (selector.getCurrentFile(), linked.getChildFile ("linked.preset"));
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.3f));
    click (browser->confirmButton);
    pump();

    // Stepping the user root goes through the collection once, then on.
    click (selector.nextButton);
    EXPECT_EQ (selector.getCurrentFile(), folders.user.getChildFile ("own.preset"));
    click (selector.nextButton);
    EXPECT_EQ (selector.getCurrentFile(), linked.getChildFile ("linked.preset"));
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.3f));
}

TEST_F (PresetFixture, BrowserClicksLoadPresetsAndCancelKeepsTheEdits)
{
    setParam ("MatterX", 0.2f);
    saveThroughWindows ("one");
    setParam ("MatterX", 0.4f);
    saveThroughWindows ("two");
    const auto one = folders.user.getChildFile ("one.preset");

    auto& selector = manager->presetSelector;
    selector.setCurrentFile (one);
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.2f));
    EXPECT_EQ (selector.browseButton.text, "one");

    // Edits after loading "one".
    setParam ("MatterX", 0.9f);
    const auto edited = stateText();

    click (selector.browseButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::presetBrowser);
    auto* browser = selector.getBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getParentComponent(), manager->currentWindow.get());
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 32, 640, 480));
    EXPECT_EQ (browser->pathLine.text, one.getFullPathName());
    pump();
    saveSnapshot (*manager->currentWindow, "browser-window");

    // Left: the user folder's parent listing the roots? No: the folder above the current one, with it marked.
    auto& left = *browser->columns[0];
    auto& right = *browser->columns[1];
    EXPECT_EQ (right.folder, folders.user);
    ASSERT_NE (rowFor (right, "one.preset"), nullptr);
    EXPECT_TRUE (rowFor (right, "one.preset")->selected);
    ASSERT_EQ (left.items.size(), 2u) << "the two roots";
    EXPECT_TRUE (left.items[1]->selected);
    EXPECT_FALSE (left.items[0]->selected);

    auto* two = rowFor (right, "two.preset");
    ASSERT_NE (two, nullptr);
    click (*two);
    EXPECT_TRUE (two->selected);
    EXPECT_EQ (selector.browseButton.text, "two");
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.4f));

    juce::Component::SafePointer<PresetBrowser> gone (browser);
    click (browser->cancelButton);
    pump();
    EXPECT_EQ (gone.getComponent(), nullptr) << "deleted after its click returned";
    EXPECT_EQ (selector.getBrowser(), nullptr);
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    EXPECT_EQ (stateText(), edited) << "cancel keeps the edits made before browsing";
    EXPECT_FLOAT_EQ (param ("MatterX"), 0.9f);
    EXPECT_EQ (selector.getCurrentFile(), one);
    EXPECT_EQ (selector.browseButton.text, "one");
}

TEST_F (PresetFixture, BrowserConfirmLoadsTheChosenPresetAndNotAFolder)
{
    setParam ("MatterX", 0.2f);
    saveThroughWindows ("one");
    setParam ("MatterX", 0.6f);

    auto& selector = manager->presetSelector;
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    // Opened at the factory root (empty): both roots on the left, the factory one marked.
    EXPECT_EQ (browser->columns[1]->folder, folders.factory);
    EXPECT_TRUE (browser->columns[1]->items.empty());
    ASSERT_EQ (browser->columns[0]->items.size(), 2u);
    EXPECT_TRUE (browser->columns[0]->items[0]->selected);

    // Into the user root through the left column, then the preset.
    click (*browser->columns[0]->items[1]);
    EXPECT_EQ (browser->columns[1]->folder, folders.user);
    auto* one = rowFor (*browser->columns[1], "one.preset");
    ASSERT_NE (one, nullptr);
    click (*one);
    setParam ("MatterX", 0.6f);  // an edit after the click; confirm loads the file again
    click (browser->confirmButton);
    pump();
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    EXPECT_FLOAT_EQ (param ("MatterX"), processor.apvts.getParameter ("MatterX")->convertTo0to1 (0.2f));

    // Confirming on a folder loads nothing.
    setParam ("MatterX", 0.7f);
    click (selector.browseButton);
    browser = selector.getBrowser();
    browser->goUp();
    EXPECT_TRUE (selector.getCurrentFile().isDirectory());
    const int applied = side.applied;
    click (browser->confirmButton);
    pump();
    EXPECT_EQ (side.applied, applied);
    EXPECT_FLOAT_EQ (param ("MatterX"), 0.7f);
}

TEST_F (PresetFixture, SettingsAndCreditsWindows)
{
    juce::String opened;
    auto& opener = WindowSettings::websiteOpener();
    const auto realOpener = opener;
    opener = [&] (const juce::URL& url) { opened = url.toString (false); };

    click (manager->settingsButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::settingsWindow);
    auto* settings = dynamic_cast<WindowSettings*> (manager->currentWindow.get());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->closeButton.getBounds(), juce::Rectangle<int> (144, 284, 96, 24));
    EXPECT_EQ (settings->pitchBendSlider.getBounds(), juce::Rectangle<int> (32, 236, 192, 24));

    click (settings->websiteButton);
    EXPECT_EQ (opened, "https://orvelstrand.example");

    juce::SharedResourcePointer<SharedSettings> store;
    const bool shown = store->getShowCrosshair();
    EXPECT_EQ (settings->crosshairToggle.toggled, shown);
    click (settings->crosshairToggle);
    EXPECT_EQ (store->getShowCrosshair(), ! shown);
    EXPECT_EQ (settings->crosshairToggle.text, shown ? "off" : "on");
    EXPECT_TRUE (SharedSettings::getFile().getParentDirectory().isAChildOf (folders.root));

    // The pitch-bend slider drives "Bend" in whole semitones.
    if (auto* bend = processor.apvts.getParameter ("Bend"))
    {
        EXPECT_EQ (settings->pitchBendSlider.getTextFromValue (settings->pitchBendSlider.getValue()),
                   bend->getCurrentValueAsText() + " st");
        settings->pitchBendSlider.setValue (3.4, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (bend->convertFrom0to1 (bend->getValue()), 3.0f);
    }
    saveSnapshot (*settings, "settings-window");

    click (settings->creditsButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::credits);
    auto* credits = dynamic_cast<WindowCredits*> (manager->currentWindow.get());
    EXPECT_EQ (credits->closeButton.getBounds(), juce::Rectangle<int> (144, 300, 96, 24));
    saveSnapshot (*credits, "credits-window");
    click (credits->closeButton);
    ASSERT_EQ (manager->currentWindowId, WindowManager::settingsWindow);
    EXPECT_NE (manager->currentWindow.get(), settings) << "a fresh settings window";

    // Closing lets go of "Bend" at once: the window itself is deleted later,
    // when the processor may already be gone.
    auto* fresh = dynamic_cast<WindowSettings*> (manager->currentWindow.get());
    juce::Component::SafePointer<WindowSettings> closing (fresh);
    click (fresh->closeButton);
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    ASSERT_NE (closing.getComponent(), nullptr);
    if (auto* bend = processor.apvts.getParameter ("Bend"))
    {
        const double shown = closing->pitchBendSlider.getValue();
        EXPECT_EQ (shown, 3.0);
        bend->setValueNotifyingHost (bend->convertTo0to1 (11.0f));
        EXPECT_EQ (closing->pitchBendSlider.getValue(), shown) << "no longer bound";
    }
    pump();
    EXPECT_EQ (closing.getComponent(), nullptr);
    opener = realOpener;
}

TEST (WindowCredits, NamesAreTrimmedShuffledAndJoined)
{
    const auto once = WindowCredits::shuffleNames (" Ann ,Bo,  Cy  , Di,Ed,Flo,Gus,Hal,Ivy,Jo ");
    juce::StringArray tokens;
    tokens.addTokens (once, ",", "");
    EXPECT_EQ (tokens.size(), 10);
    EXPECT_FALSE (once.contains ("  "));
    for (auto& t : tokens)
        EXPECT_EQ (t.trim(), t.substring (t.startsWithChar (' ') ? 1 : 0));
    juce::StringArray sorted (tokens);
    sorted.trim();
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString (","), "Ann,Bo,Cy,Di,Ed,Flo,Gus,Hal,Ivy,Jo");

    bool differs = false;
    for (int i = 0; i < 5 && ! differs; ++i)
        differs = WindowCredits::shuffleNames (" Ann ,Bo,  Cy  , Di,Ed,Flo,Gus,Hal,Ivy,Jo ") != once;
    EXPECT_TRUE (differs);
}

TEST_F (PresetFixture, TheSelectorAndItsFileOutliveTheEditor)
{
    saveThroughWindows ("kept");
    auto& selector = manager->presetSelector;
    selector.setCurrentFile (folders.user.getChildFile ("kept.preset"));

    // The editor goes, with a window open: the window closes with it.
    click (manager->settingsButton);
    juce::Component::SafePointer<Window> window (manager->currentWindow.get());
    manager->showWindow (WindowManager::none);
    editor.removeAllChildren();
    editor.removeFromDesktop();
    pump();
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (manager->contrast.getParentComponent(), nullptr);

    // A new editor takes the same selector, still on its file.
    StandInEditor second;
    second.setBounds (50, 50, 768, 624);
    second.addToDesktop (0);
    second.setVisible (true);
    second.addAndMakeVisible (selector);
    second.addAndMakeVisible (manager->settingsButton);
    manager->attachEditor (&second, &side);
    EXPECT_EQ (selector.browseButton.text, "kept");
    click (manager->settingsButton);
    EXPECT_EQ (manager->currentWindowId, WindowManager::settingsWindow);
    EXPECT_EQ (screenOf (*manager->currentWindow) - screenOf (second), juce::Point<int> (256, 152));
    manager->showWindow (WindowManager::none);
    second.removeAllChildren();
    second.removeFromDesktop();
}

TEST (FactoryPresets, AFolderThatCannotBeCreatedReadsAsEmpty)
{
    TemporaryDataFolders folders;
    // Nobody, root included, can create a folder here.
    setDataFolderRootsForTesting (folders.root.getChildFile ("user"), juce::File ("/proc/quavir-no-such-place"));
    WindowManager manager;
    auto& selector = manager.presetSelector;
    ASSERT_FALSE (selector.roots[0].exists());
    EXPECT_EQ (selector.browseButton.text, "select preset");

    selector.selectNextPreset();
    selector.selectPreviousPreset();
    EXPECT_EQ (selector.getCurrentFile(), selector.roots[0]);

    selector.openBrowser();
    ASSERT_NE (selector.getBrowser(), nullptr);
    EXPECT_TRUE (selector.getBrowser()->columns[1]->items.empty());
    EXPECT_EQ (selector.getBrowser()->columns[0]->items.size(), 2u);
}

TEST_F (PresetFixture, APipeOrADeviceAmongThePresetsIsRefusedWithoutWaiting)
{
    // Opening a pipe for reading waits for a writer, and a device reads without
    // end: either would hang the message thread, and a host with it.
    const auto u = folders.user;
    setParam ("MatterX", 0.2f);
    ASSERT_TRUE (savePresetFile (processor.buildStateTree(), u.getChildFile ("1 one.preset")));
    ASSERT_EQ (::mkfifo (u.getChildFile ("2 pipe.preset").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (u.getChildFile ("3 zero.preset"), true));

    auto& selector = manager->presetSelector;
    selector.setCurrentFile (u.getChildFile ("1 one.preset"));
    const auto one = stateText();

    for (const juce::String name : { "2 pipe", "3 zero" })
    {
        click (selector.nextButton);
        EXPECT_EQ (stateText(), one) << name;
        EXPECT_EQ (selector.browseButton.text, "1 one") << name;
        EXPECT_EQ (selector.getProblem(), "\"" + name + "\" could not be read.");
    }
}

// A preset it loaded is saved through the save window as one it loads again,
// which loads to the same state and saves to the same bytes: near every limit
// too. What a preset carries beside the state is kept while the saved file
// fits within the limits, and dropped when the writer would take it past one.
TEST_F (PresetFixture, APresetItLoadedIsSavedAsOneItLoadsAgainThatSavesUnchanged)
{
    const auto stateNow = [this] {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        for (auto b : processor.getRandomBiases())
            values.push_back (b);
        values.push_back ((float) processor.currentModel.load());
        for (const auto& flag : { std::cref (processor.bleedOverride), std::cref (processor.spikeOverride),
                                  std::cref (processor.stressOverride) })
            values.push_back (flag.get().load() ? 1.0f : 0.0f);
        return values;
    };

    setParam ("MatterX", 0.123456789f);
    setParam ("Fluid", 0.333333333f);
    setParam ("Instability", 0.3f);
    processor.setModel (11);
    processor.randomize();
    processor.bleedOverride = true;
    processor.spikeOverride = true;
    const auto own = processor.buildStateText().toStdString();

    int n = 0;
    for (const auto& d : growingstates::documents (own, AudioPluginAudioProcessor::maxStateBytes,
                                                   AudioPluginAudioProcessor::maxStateDepth, untrusted::maxAttributes))
    {
        SCOPED_TRACE (d.name);
        const auto name = juce::String (++n);
        const auto source = folders.factory.getChildFile (name + ".preset");
        ASSERT_TRUE (source.replaceWithData (d.text.data(), d.text.size()));
        ASSERT_TRUE (manager->presetChosen (&manager->presetSelector, source));
        const auto taken = stateNow();

        saveThroughWindows (name + " saved");
        juce::MemoryBlock first;
        ASSERT_TRUE (folders.user.getChildFile (name + " saved.preset").loadFileAsData (first));
        EXPECT_LE (first.getSize(), AudioPluginAudioProcessor::maxStateBytes);
        EXPECT_EQ (first.toString().contains (d.marker), d.extrasKept);

        ASSERT_TRUE (manager->presetChosen (&manager->presetSelector, folders.user.getChildFile (name + " saved.preset")));
        EXPECT_TRUE (stateNow() == taken);
        saveThroughWindows (name + " saved again");
        juce::MemoryBlock second;
        ASSERT_TRUE (folders.user.getChildFile (name + " saved again.preset").loadFileAsData (second));
        EXPECT_TRUE (second == first);
    }
}
