// The built standalone program, started as a user starts it, with its home in
// a folder of the test's own: it must open its window whatever is in its
// settings file, close when asked, and leave a file it refused as it was.
#include "core/StandaloneSettings.h"
#include "core/UntrustedInput.h"
#include "tests/support/HeldStrings.h"
#include "tests/support/HostileXml.h"
#include "tests/support/SingleLineWriter.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
 #define QUAVIR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QUAVIR_ADDRESS_SANITIZER 1
 #endif
#endif

namespace
{
juce::File program;

// The OpenGL driver of the virtual display is loaded by the program's editor
// and unloaded when its display closes, before the leak check runs: what it
// keeps would be reported with no name for the sanitizer stage to suppress.
// Loaded ahead of the program, it stays to the end and keeps its name.
const char* const openGLDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

// The variables the program runs with: ours, HOME and the configuration folder
// (the framework finds it through XDG_CONFIG_HOME) in the given folder.
std::vector<std::string> programEnvironment (const juce::File& home)
{
    std::vector<std::string> variables;
    std::string preload, asanOptions;
    for (auto** v = environ; *v != nullptr; ++v)
    {
        const juce::String variable (*v);
        if (variable.startsWith ("LD_PRELOAD="))
            preload = variable.fromFirstOccurrenceOf ("=", false, false).toStdString();
        else if (variable.startsWith ("ASAN_OPTIONS="))
            asanOptions = variable.fromFirstOccurrenceOf ("=", false, false).toStdString();
        else if (! variable.startsWith ("HOME=") && ! variable.startsWith ("XDG_CONFIG_HOME="))
            variables.emplace_back (*v);
    }
    variables.push_back ("HOME=" + home.getFullPathName().toStdString());
    variables.push_back ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString());

   #if QUAVIR_ADDRESS_SANITIZER
    if (juce::File (openGLDriver).existsAsFile())
    {
        // Then the sanitizer's runtime is no longer the first library loaded,
        // which it checks by default.
        preload = std::string (openGLDriver) + (preload.empty() ? "" : ":" + preload);
        asanOptions += (asanOptions.empty() ? "" : ":") + std::string ("verify_asan_link_order=0");
    }
   #endif
    if (! preload.empty())
        variables.push_back ("LD_PRELOAD=" + preload);
    if (! asanOptions.empty())
        variables.push_back ("ASAN_OPTIONS=" + asanOptions);
    return variables;
}

using Clock = std::chrono::steady_clock;

// Everything waited for here happens in a second or two; a loaded machine may
// take many times that.
constexpr auto deadline = std::chrono::seconds (60);
constexpr auto pollInterval = std::chrono::milliseconds (20);

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The standalone program, running with its home in the given folder; its
// output goes to a log beside it.
class ProgramRun
{
public:
    explicit ProgramRun (const juce::File& home)
        : log (home.getSiblingFile (home.getFileName() + ".log")),
          display (openDisplay())
    {
        // The framework looks these up without making them, and a bare
        // display has them only once some client made them (a window manager
        // does): without them its windows ignore a close.
        if (display != nullptr)
        {
            protocols = XInternAtom (display, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
            XSync (display, False);
        }

        auto variables = programEnvironment (home);
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        std::string path = program.getFullPathName().toStdString();
        char* argv[] = { path.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        started = Clock::now();
    }

    ~ProgramRun()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The CPU time the program took, all its threads together, from its start
    // until its window showed. Not the time on the wall clock: on a busy
    // machine the program waits for a core far longer than it runs.
    double cpuSecondsToWindow() const { return cpuToWindow; }

    // Waits until the program's window is on the screen.
    ::testing::AssertionResult showsItsWindow()
    {
        if (display == nullptr)
            return ::testing::AssertionFailure() << "no X display";
        if (pid <= 0)
            return ::testing::AssertionFailure() << "could not start " << program.getFullPathName();

        while (Clock::now() - started < deadline)
        {
            if (! running())
                return ::testing::AssertionFailure() << "the program ended without a window, " << describeEnd() << "\n" << output();

            window = findWindow (DefaultRootWindow (display));
            if (window != 0)
            {
                cpuToWindow = cpuSecondsSoFar();
                std::cout << "  window after " << secondsSince (started) << " s, " << cpuToWindow << " s of CPU" << std::endl;
                if (cpuToWindow < 0)
                    return ::testing::AssertionFailure() << "no CPU time for process " << pid;
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for (pollInterval);
        }
        return ::testing::AssertionFailure() << "no window after " << secondsSince (started) << " s\n" << output();
    }

    // Asks the window to close, as a window manager's close button does, and
    // waits for the program to end well.
    ::testing::AssertionResult closesWhenAsked()
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) deleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);

        const auto asked = Clock::now();
        while (running() && Clock::now() - asked < deadline)
            std::this_thread::sleep_for (pollInterval);

        if (running())
            return ::testing::AssertionFailure() << "still running " << secondsSince (asked) << " s after the close\n" << output();

        std::cout << "  ended " << secondsSince (asked) << " s after the close" << std::endl;
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return ::testing::AssertionFailure() << describeEnd() << "\n" << output();
        return ::testing::AssertionSuccess();
    }

    // Waits until the window's top left corner is at (x, y) on the screen.
    ::testing::AssertionResult standsAt (int x, int y)
    {
        int atX = 0, atY = 0;
        const auto asked = Clock::now();
        while (Clock::now() - asked < deadline)
        {
            Window child = 0;
            if (XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &atX, &atY, &child)
                && atX == x && atY == y)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for (pollInterval);
        }
        return ::testing::AssertionFailure() << "the window stands at " << atX << ", " << atY << ", not " << x << ", " << y;
    }

    juce::String output() const { return log.loadFileAsString(); }

private:
    bool running()
    {
        if (pid <= 0 || ended)
            return false;
        ended = ::waitpid (pid, &status, WNOHANG) == pid;
        return ! ended;
    }

    // The user and system time of the running program, all its threads
    // together, from /proc; -1 where it cannot be read.
    double cpuSecondsSoFar() const
    {
        std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
        std::string stat;
        std::getline (in, stat);
        // The name in brackets may hold spaces and brackets: the fields are
        // counted from the last closing one. utime and stime are the 14th and
        // 15th fields, the 12th and 13th after it.
        const auto nameEnds = stat.rfind (')');
        if (nameEnds == std::string::npos)
            return -1.0;
        std::istringstream fields (stat.substr (nameEnds + 1));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
        {
            if (i == 12)
                user = std::stoull (field);
            else if (i == 13)
                system = std::stoull (field);
        }
        if (! fields)
            return -1.0;
        return static_cast<double> (user + system) / static_cast<double> (::sysconf (_SC_CLK_TCK));
    }

    std::string describeEnd() const
    {
        if (WIFEXITED (status))
            return "exit status " + std::to_string (WEXITSTATUS (status));
        if (WIFSIGNALED (status))
            return "killed by signal " + std::to_string (WTERMSIG (status));
        return "ended";
    }

    // A loaded display server may turn a connection away for a moment: it is
    // asked again until the deadline.
    static ::Display* openDisplay()
    {
        const auto start = Clock::now();
        for (;;)
        {
            if (auto* d = XOpenDisplay (nullptr))
                return d;
            if (Clock::now() - start >= deadline)
                return nullptr;
            std::this_thread::sleep_for (pollInterval);
        }
    }

    // The program's own top-level window, once it is shown; 0 before.
    Window findWindow (Window w)
    {
        if (belongsToProgram (w))
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, w, &attributes) && attributes.map_state == IsViewable)
                return w;
            return 0;
        }

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (display, w, &root, &parent, &children, &count))
            return 0;

        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindow (children[i]);
        if (children != nullptr)
            XFree (children);
        return found;
    }

    bool belongsToProgram (Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        bool ours = false;
        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) == Success
            && data != nullptr && format == 32 && items == 1)
            ours = (pid_t) *reinterpret_cast<unsigned long*> (data) == pid;
        if (data != nullptr)
            XFree (data);
        return ours;
    }

    juce::File log;
    ::Display* display = nullptr;
    Atom protocols = 0, deleteWindow = 0;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
    Clock::time_point started;
    double cpuToWindow = 0;
    Window window = 0;
};

class StandaloneProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
        folder = juce::File::createTempFile ("quavir-standalone-home");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // A home of its own for one run, with the settings file's folder in it.
    juce::File newHome (const juce::String& name) const
    {
        const auto home = folder.getChildFile (name);
        home.getChildFile (".config").createDirectory();
        return home;
    }

    static juce::File settingsFile (const juce::File& home) { return home.getChildFile (".config/QUAVIR.settings"); }

    juce::File folder;
};

juce::String nested (const juce::String& tag, int depth)
{
    return juce::String::repeatedString ("<" + tag + ">", depth) + juce::String::repeatedString ("</" + tag + ">", depth);
}

juce::String settingsDocument (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=\"windowX\" val=\"40\"/>\n" + values
           + "</PROPERTIES>\n";
}

// The settings file as the program wrote it, read as any outside file is.
juce::ValueTree readSettings (const juce::File& file)
{
    return untrusted::parseXmlFile (file, { 4 * 1024 * 1024, 8, 256 }).tree;
}

juce::ValueTree valueNamed (const juce::ValueTree& settings, const juce::String& name)
{
    return settings.getChildWithProperty ("name", name);
}

// The plug-in's state in the settings, as a tree.
juce::ValueTree pluginState (const juce::ValueTree& settings)
{
    juce::MemoryBlock block;
    if (! untrusted::decodeBase64Block (valueNamed (settings, "filterState")["val"].toString(), 4 * 1024 * 1024, block))
        return {};
    return untrusted::parseXml (block.getData(), block.getSize(), { 4 * 1024 * 1024, 8, 256 }).tree;
}
} // namespace

TEST_F (StandaloneProgram, startsWithDefaultsBesideASettingsFileItRefusesAndLeavesTheFileAsItWas)
{
    struct Case { const char* name; std::function<bool (const juce::File&)> make; };
    const Case cases[] = {
        { "a named pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "30,000 nested elements", [] (const juce::File& f) { return f.replaceWithText (nested ("PROPERTIES", 30000)); } },
        { "a plug-in state of size -1", [] (const juce::File& f) {
              return f.replaceWithText (settingsDocument ("<VALUE name=\"filterState\" val=\"-1.aBcD1234abcd\"/>\n")); } },
        { "an audio set-up nested 30,000 deep", [] (const juce::File& f) {
              return f.replaceWithText (settingsDocument ("<VALUE name=\"audioSetup\">" + nested ("DEVICESETUP", 30000) + "</VALUE>\n")); } },
        { "a processing instruction inside an element, left open", [] (const juce::File& f) {
              return f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                        "<VALUE name=\"lastStateFile\"><?x version=\"1.0\"?>\n"); } },
    };

    // Each case on its own: one that fails does not hide the next.
    const auto startBeside = [this] (const Case& c) {
        std::cout << c.name << std::endl;
        const auto home = newHome (juce::File::createLegalFileName (c.name).replaceCharacter (' ', '-'));
        const auto file = settingsFile (home);
        ASSERT_TRUE (c.make (file));

        struct stat statBefore {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &statBefore), 0);
        juce::MemoryBlock before;
        if (S_ISREG (statBefore.st_mode))
            file.loadFileAsData (before);

        {
            ProgramRun run (home);
            ASSERT_TRUE (run.showsItsWindow());
            ASSERT_TRUE (run.closesWhenAsked());
            EXPECT_TRUE (run.output().contains ("Starting with default settings")) << run.output();
        }

        struct stat statAfter {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &statAfter), 0);
        EXPECT_EQ (statAfter.st_ino, statBefore.st_ino);  // not replaced by another file either
        EXPECT_EQ (statAfter.st_mode, statBefore.st_mode);
        if (S_ISREG (statBefore.st_mode))
        {
            juce::MemoryBlock after;
            file.loadFileAsData (after);
            EXPECT_TRUE (after == before);
        }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startBeside (c);
    }
}

// A file the program wrote itself is read back on the next start: the window
// opens where the file says and the plug-in gets its saved state, and both are
// written back when it closes.
TEST_F (StandaloneProgram, readsBackTheSettingsItWrote)
{
    const auto home = newHome ("home");
    const auto file = settingsFile (home);
    {
        ProgramRun run (home);
        ASSERT_TRUE (run.showsItsWindow());
        ASSERT_TRUE (run.closesWhenAsked());
    }

    auto settings = readSettings (file);
    ASSERT_TRUE (settings.hasType ("PROPERTIES")) << file.loadFileAsString();
    auto state = pluginState (settings);
    auto fluid = state.getChildWithProperty ("id", "Fluid");
    ASSERT_TRUE (fluid.isValid()) << file.loadFileAsString();
    ASSERT_NE ((double) fluid["value"], 450.0);

    fluid.setProperty ("value", 450.0, nullptr);
    const auto stateText = state.toXmlString();
    valueNamed (settings, "filterState")
        .setProperty ("val", juce::MemoryBlock (stateText.toRawUTF8(), stateText.getNumBytesAsUTF8()).toBase64Encoding(), nullptr);
    valueNamed (settings, "windowX").setProperty ("val", 40, nullptr);
    valueNamed (settings, "windowY").setProperty ("val", 50, nullptr);
    ASSERT_TRUE (settings.createXml()->writeTo (file));
    {
        ProgramRun run (home);
        ASSERT_TRUE (run.showsItsWindow());
        ASSERT_TRUE (run.closesWhenAsked());
    }

    settings = readSettings (file);
    EXPECT_EQ (valueNamed (settings, "windowX")["val"].toString(), "40");
    EXPECT_EQ (valueNamed (settings, "windowY")["val"].toString(), "50");
    EXPECT_EQ ((double) pluginState (settings).getChildWithProperty ("id", "Fluid")["value"], 450.0);
}

// A saved state's path holding characters XML cannot carry, written by the
// framework's writer as references XML refuses: control characters, and the
// values a name that is not UTF-8 yields. The file is read all the same: the
// window opens where the file put it with the plug-in's state from it, and the
// path is written back as it was.
TEST_F (StandaloneProgram, readsBackASettingsFileWhosePathHoldsCharactersXmlCannotCarry)
{
    const auto stateText = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELDO_QUAVIR>\n"
                                         "  <PARAM id=\"Fluid\" value=\"450.0\"/>\n</VELDO_QUAVIR>\n");
    const auto filterState = juce::MemoryBlock (stateText.toRawUTF8(), stateText.getNumBytesAsUTF8()).toBase64Encoding();

    const std::pair<const char*, juce::String> paths[] = { { "control-characters", heldstrings::pathWithControlCharacters() },
                                                           { "not-UTF-8", heldstrings::pathNotUtf8() } };
    for (const auto& [name, path] : paths)
    {
        SCOPED_TRACE (name);
        const auto home = newHome (name);
        const auto file = settingsFile (home);

        juce::XmlElement settings ("PROPERTIES");
        for (const auto& [key, value] : { std::pair<const char*, juce::String> { "windowX", "40" }, { "windowY", "50" },
                                          { "lastStateFile", path }, { "filterState", filterState } })
        {
            auto* element = settings.createNewChildElement ("VALUE");
            element->setAttribute ("name", key);
            element->setAttribute ("val", value);
        }
        ASSERT_TRUE (settings.writeTo (file));
        ASSERT_TRUE (file.loadFileAsString().contains ("&#1;"));  // what XML refuses

        {
            ProgramRun run (home);
            ASSERT_TRUE (run.showsItsWindow());
            EXPECT_TRUE (run.standsAt (40, 50));
            ASSERT_TRUE (run.closesWhenAsked());
            EXPECT_FALSE (run.output().contains ("Starting with default settings")) << run.output();
        }

        const auto written = readSettings (file);
        EXPECT_EQ (heldstrings::charsOf (valueNamed (written, "lastStateFile")["val"].toString()), heldstrings::charsOf (path));
        EXPECT_EQ (valueNamed (written, "windowX")["val"].toString(), "40");
        EXPECT_EQ (valueNamed (written, "windowY")["val"].toString(), "50");
        EXPECT_EQ ((double) pluginState (written).getChildWithProperty ("id", "Fluid")["value"], 450.0) << file.loadFileAsString();
    }
}

// A file it takes, one of whose values would grow past the limit as the
// framework's writer writes it: the window opens where the file puts it with
// the state it holds, and the file the program writes as it closes is one it
// takes again, without that value.
TEST_F (StandaloneProgram, writesOnlyASettingsFileItTakesAgainWhenAValueWouldGrowPastTheLimit)
{
    const auto home = newHome ("growing");
    const auto file = settingsFile (home);
    const juce::String state = "<VELDO_QUAVIR><PARAM id=\"Fluid\" value=\"450.0\"/></VELDO_QUAVIR>";
    const auto text = settingsDocument (
        "<VALUE name=\"windowY\" val=\"50\"/>\n<VALUE name=\"filterState\" val=\""
        + juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8()).toBase64Encoding() + "\"/>\n"
        "<VALUE name=\"lastStateFile\" val='/" + juce::String::repeatedString ("\"", 360000) + "'/>\n");
    ASSERT_TRUE (file.replaceWithText (text));
    ASSERT_FALSE (StandaloneSettings (file).wasRefused());
    {
        ProgramRun run (home);
        ASSERT_TRUE (run.showsItsWindow());
        ASSERT_TRUE (run.closesWhenAsked());
        EXPECT_FALSE (run.output().contains ("Starting with default settings")) << run.output();
    }

    const StandaloneSettings written (file);
    ASSERT_FALSE (written.wasRefused()) << written.getRefusal();
    EXPECT_FALSE (written.containsKey ("lastStateFile"));
    const auto settings = readSettings (file);
    EXPECT_EQ (valueNamed (settings, "windowX")["val"].toString(), "40");
    EXPECT_EQ (valueNamed (settings, "windowY")["val"].toString(), "50");
    EXPECT_EQ ((double) pluginState (settings).getChildWithProperty ("id", "Fluid")["value"], 450.0);
}

// Files crafted against the reader's look-ups: names that all share one hash
// under the framework's string hash, and values each holding XML whose names
// keep within the limit one by one but not together. The window opens for
// about the CPU time it takes beside a plain file of the same size, the
// program ends well, and it opens as cheaply again beside the file it wrote.
TEST_F (StandaloneProgram, opensAsSoonBesideASettingsFileCraftedAgainstItsLookUps)
{
    const auto plainFile = hostilexml::filled ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n",
                                               [] (size_t i) { return "<VALUE name=\"p" + std::to_string (1000000 + i) + "\" val=\"1\"/>\n"; },
                                               "</PROPERTIES>\n", StandaloneSettings::maxFileBytes);
    const hostilexml::Document documents[] = {
        { "plain", plainFile },
        { "shared-hash", hostilexml::settingsOfSharedHashNames (StandaloneSettings::maxFileBytes) },
        { "names-in-values", hostilexml::settingsOfValuesHoldingNames() },
    };

    // CPU time, so that the load on the machine weighs little: the crafted
    // files are read in the program's own time, beside the plain file's.
    double plain = 0;
    for (const auto& d : documents)
    {
        SCOPED_TRACE (d.name);
        std::cout << d.name << std::endl;
        const auto home = newHome (d.name);
        const auto file = settingsFile (home);
        ASSERT_TRUE (file.replaceWithData (d.text.data(), d.text.size()));

        for (const char* start : { "beside the file", "beside the file it wrote" })
        {
            SCOPED_TRACE (start);
            ProgramRun run (home);
            ASSERT_TRUE (run.showsItsWindow());
            if (d.text == plainFile)
                plain = std::max (plain, run.cpuSecondsToWindow());
            else  // in quadratic time, tens of seconds more
                EXPECT_LT (run.cpuSecondsToWindow(), plain + hostilexml::readBoundCpuSeconds);
            ASSERT_TRUE (run.closesWhenAsked());
            EXPECT_FALSE (run.output().contains ("Starting with default settings")) << run.output();
        }
    }
}

// Held XML the framework's single-line writer crashes on: an element after
// text that has children, a last child that is an element, or attributes past
// the writer's wrap length. In the audio set-up the framework hands it back
// unchanged at shutdown when the device it names is missing, and writes it on
// one line; in any other value, the framework's own reader of settings files
// writes it on one line. The program closes well beside each, writes its
// settings, and what it writes reads back through both readers, ours and the
// framework's, without a crash.
TEST_F (StandaloneProgram, closesWellAndWritesSettingsBothReadersTakeBesideHeldXmlTheFrameworksWriterCrashesOn)
{
    // Past 60 characters before the last, where the writer would wrap.
    const juce::String longAttributes = "x=\"" + juce::String::repeatedString ("a", 60) + "\" y=\"b\"";
    const auto held = [] (const juce::String& name, const juce::String& xml) { return "<VALUE name=\"" + name + "\">" + xml + "</VALUE>\n"; };
    const auto asText = [] (const juce::String& name, const juce::String& xml) {
        return "<VALUE name=\"" + name + "\" val=\"" + xml.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;")
               + "\"/>\n";
    };
    const juce::String missingDevice = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\">";

    struct Case { const char* name; juce::String values; };
    const Case cases[] = {
        { "audio-set-up-text-then-element-with-children",
          held ("audioSetup", missingDevice + "t<MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>") },
        { "audio-set-up-as-text-text-then-element-with-children",
          asText ("audioSetup", missingDevice + "t<MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>") },
        { "audio-set-up-text-then-long-attributes",
          held ("audioSetup", missingDevice + "t<MIDIINPUT name=\"x\" " + longAttributes + "/></DEVICESETUP>") },
        { "audio-set-up-text-then-element-ending-in-element",
          held ("audioSetup", missingDevice + "t<MIDIINPUT name=\"x\">u<A/></MIDIINPUT></DEVICESETUP>") },
        { "value-text-then-element-with-children", held ("notes", "<a>t<b><c/></b></a>") },
        { "value-text-then-long-attributes", held ("notes", "<a>t<b " + longAttributes + "/></a>") },
        { "value-text-then-element-ending-in-element", held ("notes", "<a>t<b>u<c/></b></a>") },
    };

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;

    // Each case on its own: one that fails does not hide the next.
    const auto startBeside = [&] (const Case& c) {
        std::cout << c.name << std::endl;
        const auto home = newHome (c.name);
        const auto file = settingsFile (home);
        ASSERT_TRUE (file.replaceWithText (settingsDocument (c.values)));
        const StandaloneSettings before (file);
        ASSERT_FALSE (before.wasRefused()) << before.getRefusal();

        for (const char* start : { "beside the file", "beside the file it wrote" })
        {
            SCOPED_TRACE (start);
            ProgramRun run (home);
            ASSERT_TRUE (run.showsItsWindow());
            ASSERT_TRUE (run.closesWhenAsked());
            EXPECT_FALSE (run.output().contains ("Starting with default settings")) << run.output();

            const auto written = readSettings (file);
            ASSERT_TRUE (written.hasType ("PROPERTIES")) << file.loadFileAsString();
            EXPECT_TRUE (pluginState (written).isValid()) << file.loadFileAsString();

            // Asked first, so that a fault fails here rather than crashing the
            // framework's reader below.
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            untrusted::NameBudget names;
            const auto document = untrusted::parseXmlElement (bytes.getData(), bytes.getSize(), { 4 * 1024 * 1024, 8, 256 }, names,
                                                              untrusted::BlankText::dropped);  // as the framework's reader
            ASSERT_TRUE (document.element != nullptr) << file.loadFileAsString();
            for (const auto* value : document.element->getChildIterator())
            {
                if (const auto* element = value->getFirstChildElement(); element != nullptr && ! element->isTextElement())
                {
                    ASSERT_FALSE (singlelinewriter::streamsLineEnd (*element)) << file.loadFileAsString();
                }
            }

            StandaloneSettings ours (file);
            ASSERT_FALSE (ours.wasRefused()) << ours.getRefusal();
            EXPECT_EQ (ours.getValue ("notes"), before.getValue ("notes"));  // a value not the window's is kept
            juce::PropertiesFile frameworks (file, options);
            EXPECT_TRUE (frameworks.isValidFile());
            // The window writes an empty audio set-up when no device opened:
            // none to either reader, and ours leaves it out.
            auto byTheFramework = frameworks.getAllProperties();
            if (byTheFramework["audioSetup"].isEmpty())
                byTheFramework.remove ("audioSetup");
            EXPECT_EQ (byTheFramework, ours.getAllProperties()) << file.loadFileAsString();
        }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startBeside (c);
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The window walk meets other clients' windows, which may go at any moment:
    // a request about one that has gone fails, and is only a window not found,
    // not the end of the test (the library's own handler ends the process).
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    if (argc < 2)
    {
        std::cerr << "usage: standalone_tests PATH/TO/QUAVIR" << std::endl;
        return 2;
    }
    program = juce::File (juce::String::fromUTF8 (argv[1]));
    return RUN_ALL_TESTS();
}
