// The pop-up lists, panels, edit lists and UTF-16 fields (kvgumps --scene choices) and the
// amount, fighting-style, target-bar and pointer-arrow windows (kvgumps --scene bars) in
// their states, laid out on one 640 x 480 screen each for a person to look at. Need the
// demo gump art open and the look of the controls scene loaded.
#pragma once

namespace kvtest {

// Links the scene's gumps (the framework must be started and empty).
void buildChoicesScene();
// The same; makes the mobiles and the stack the windows show (released by the world's reset).
void buildBarsScene();
// The macro editor (kvgumps --scene macrolist): a list with a row of each argument kind
// (text, direction, window, skill, spell, hand, none) and the trailing NULL row, and a
// second list whose action field has its pick list open.
void buildMacroListScene();

} // namespace kvtest
