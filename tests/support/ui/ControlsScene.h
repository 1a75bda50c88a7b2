// Every control in each of its faces and states, laid out on one 640 x 480 screen for a
// person to look at (kvgumps --scene controls) and for a test that draws it all: buttons
// (normal, pressed, hover, flashing, disabled), check boxes, text, password, number and
// drop-down fields, form fields, message boxes, a picture and a sign, thumbs, the options
// scroll bar and the shard list with its sort row and markers. Needs the demo gump art
// open; loads the demo fonts and hue ramps of its own.
#pragma once

namespace kvtest {

// The fonts and hues the scene is drawn in.
void loadControlsSceneLook();
// Links the scene's gumps (the framework must be started and empty).
void buildControlsScene();

} // namespace kvtest
