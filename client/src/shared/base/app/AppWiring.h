// What the application answers for the layers below it: CApp's targeting, speech styles,
// war mode, connections and death choice, the languages, the timer gate, the multi
// placement's ghosts, and the entries that join one window module to another beside it
// (the messenger's gumps for the player's windows, the in-game windows' sounds). One
// install function, which the composition root calls; the application's own services of
// the gump framework, the front end, the server gumps, the skill groups and the options are
// installed beside their code (UiHooksSetup, FrontEndHooksSetup, GumpHooksSetup,
// SkillGroupFile, OptionsGump).
#pragma once

void InstallAppWiring();
