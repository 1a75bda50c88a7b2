// Scripted input for the real program: when the environment variable KV_CONTROL_PORT names
// a port, the program connects to that port on 127.0.0.1 at start and takes one command a
// line from it. Each command posts window messages into the platform queue, as the window
// system would, or waits for presented frames:
//
//   move X Y | press X Y | release X Y | click X Y     left button (rpress, rrelease, rclick: right)
//   key VK | keydown VK | keyup VK                     a virtual key (decimal), with its characters
//   text TEXT                                          typed characters (UTF-8, the rest of the line)
//   frames N                                           answers "ok" after N more presented frames
//   frame                                              answers "bmp SIZE" and the next presented
//                                                      frame as a 24-bit BMP of SIZE bytes
//   uploads                                            answers "uploads BYTES RECTS FRAMES": the
//                                                      pixel bytes and rectangles handed to the
//                                                      display so far, and the presented frames
//   state                                              answers "state world W menu M light G
//                                                      personal P recording R waiting N trades N
//                                                      shops N containers N gumps N": in the world,
//                                                      the main menu up, the global and personal
//                                                      light levels, a sequence being recorded,
//                                                      and the top-level windows by kind
//   object SERIAL                                      answers "object none", "object mobile" or
//                                                      "object item" for a serial (decimal)
//
// Every input command answers "ok" once its messages are queued. An unknown command answers
// "error" and the line is dropped. Nothing is read or sent without the variable.
#pragma once
#include "platform/PresentTarget.h"

namespace ControlChannel {

// Connects when the variable is set (a failed connect is reported and leaves the channel
// off).
void startup();
void shutdown();
bool active();
// Once a pass of the main loop: takes the commands that arrived.
void poll();
// The target frames go to: `target` itself when the channel is off, else a target that
// passes everything on to it and tells the channel of each presented frame.
plat::PresentTarget* wrap(plat::PresentTarget* target);

} // namespace ControlChannel
