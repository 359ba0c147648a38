#pragma once
// Plays a script of input through the game, frame by frame: the same script drives a window or a headless run.
//
// One command per line; "#" starts a comment. Lines run in order at the start of a frame, until a line that
// waits. Commands:
//   wait SECONDS                 let game time pass (frames keep running)
//   frames N                     let N frames pass
//   tap OBJECT                   pointer down and up over an interface object (name or path "Canvas/Panel/Btn")
//   tap OBJECT if shown          the same, and nothing when no such object is shown
//   press OBJECT | release OBJECT
//   drag FROM TO                 drag from one interface object and drop on another
//   axis CONTROL X Y             set a two-axis control ("Joystick", "Touchpad") until set again
//   button CONTROL down|up|tap   an on-screen button ("Jump")
//   key KEY down|up|tap          a key by name ("space", "escape", "w", "f1")
//   pause | resume               application pause and resume (state is saved on pause)
//   quit                         quit the way a player does
//   reload                       load scene 0 again at the end of this frame (as after death)
//   dump prefs [KEY...]          print the decoded settings store ("prefs KEY=VALUE"), all keys or the named ones
//   expect prefs KEY VALUE       fail unless the stored value's text is VALUE
//   expect prefs KEY missing     fail unless the key is absent
//   expect object OBJECT [active|inactive|missing]
//   echo TEXT                    print a line
//   dump time                    the frames and game seconds this script has run ("time frames N seconds S")
//   fail TEXT                    stop the run with a failure
//   include FILE                 the lines of FILE (relative to this script's folder), read at load
// Control flow, each block closed by "end":
//   repeat N | while COND | until COND [within SECONDS] | if COND [else]
// "until ... within S" fails the run when S seconds of game time pass before COND holds. A loop pass that ran
// no waiting line waits one frame, so a loop never spins inside a frame. COND is one of:
//   not COND | shown OBJECT | held ITEM OP N | quest OP N | progress OP N | near X Y Z R
//   output "COMMAND" has TEXT     what the command prints holds TEXT
//   value "COMMAND" WORD OP N     the number right after WORD in what the command prints
// with OP one of < <= == != >= >.
// Subsystems add their own commands (see the README). Lines may end in CRLF.
// A line that does not parse or fails stops the run: its line number goes to stderr and the exit status is 1.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/script_commands.h"

namespace tb {

class Scene;

class ScriptRunner {
public:
    /// `commands` are the subsystems' commands ("dump feed", "place player"), matched by their words before
    /// the built-in ones unless a built-in names the same words.
    ScriptRunner(Scene& scene, std::ostream& out, const ScriptCommands& commands);

    /// Parses a script; false (with a message naming the line) when a line is malformed.
    bool Load(const std::string& text, const std::string& fileName, std::string& error);

    /// Runs the lines due at the start of this frame. False once a line has failed.
    bool BeforeFrame();
    /// Counts the frame that just ran.
    void AfterFrame(float frameSeconds);
    /// Every line has run and the last wait, if any, has passed.
    bool finished() const { return pc_ >= lines_.size() && waitFrames_ <= 0 && waitSeconds_ <= 1e-9; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

private:
    struct Line {
        int number;
        std::vector<std::string> words;
        int file = 0;      // index into files_
        size_t jump = 0;   // block lines: the matching "end" (or "else"); "else"/"end": the block's first line
        size_t elseAt = 0; // "if": its "else", or 0
    };
    // A loop being run: where it starts, its passes left (repeat), its start in game time (until ... within).
    struct Loop {
        size_t opener;
        long remaining;
        double startSeconds;
        long passFrame;
    };
    bool LoadFile(const std::string& text, const std::string& fileName, int depth, std::string& error);
    bool CheckLine(const Line& l, const std::string& raw, std::string& error);
    bool Run(const Line& l, bool& waits);
    bool RunBlock(const Line& l, bool& waits, bool& handled);
    bool Fail(const Line& l, const std::string& why);
    std::string Where(const Line& l) const;
    bool CheckCondition(const std::vector<std::string>& w, size_t at, std::string& error) const;
    bool Condition(const std::vector<std::string>& w, size_t at, bool& result, std::string& error);
    std::string TimeLine() const;
    bool Capture(const std::string& command, std::string& printed, std::string& error);

    Scene& scene_;
    std::ostream& out_;
    std::string file_;
    std::vector<std::string> files_;
    std::vector<Line> lines_;
    std::vector<size_t> blocks_;  // at load: the open blocks
    std::vector<Loop> loops_;
    double gameSeconds_ = 0.0;
    long frame_ = 0;
    size_t pc_ = 0;
    double waitSeconds_ = 0.0;
    long waitFrames_ = 0;
    bool failed_ = false;
    std::string failure_;
    static bool IsBuiltIn(const std::vector<std::string>& words);
    const ScriptCommands& commands_;
};

}  // namespace tb
