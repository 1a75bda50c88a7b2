/*
 * Sets the start-up values of the switches the world pass reads.
 */
#include "world/WorldSettings.h"

bool TreeCanopies = false;
bool DarkNights = false;
bool ColoredLighting = true;
bool UseCircleTrans = false;
bool CensorFlesh = false;
bool CensorBlood = false;
