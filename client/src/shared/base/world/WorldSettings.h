// PROVISIONAL: the settings the world pass reads, until the configuration provides them.
#pragma once

extern bool TreeCanopies;
extern bool DarkNights;
extern bool ColoredLighting;
extern bool UseCircleTrans;
extern bool CensorFlesh;
extern bool CensorBlood;
