// Rain and snow: small particles falling over the game view, storms with thunder and
// lightning, snow gusts, and weather that fades out by itself. Each particle is a 3 x 3
// plain gump linked at the top of the gump tree, placed relative to the game view, so the
// gump pass draws it over the world and the pointer never hits it. The server's weather
// message starts and changes the weather; the world tick moves the particles; the player's
// walking scrolls them with the picture.
#pragma once
#include <cstdint>

#include "ui/CDumbGump.h"

class WeatherParticle : public CDumbGump {
public:
    GumpLife Life() override { return GumpLife::World; }
    // A rain drop or a snowflake at a random place of the game view, in weather slot `slot`.
    WeatherParticle(bool snow, int32_t slot);
    ~WeatherParticle() override;
    int32_t UsesAreaOffset() override { return 1; }

    int32_t life = 0;
    int32_t driftX = 0;
    int32_t fallY = 0;
    int32_t slot = -1;

protected:
    // Closing (by the weather or by anyone else) gives the particle's slot back.
    void Close() override;

private:
    void releaseSlot();
};

namespace WeatherManager {

constexpr int32_t MAX_PARTICLES = 70;
constexpr uint8_t KIND_RAIN = 0;
constexpr uint8_t KIND_SNOW = 2;
constexpr uint8_t KIND_NONE = 255;
constexpr int32_t SNOW_ART = 6001;
constexpr int32_t SNOW_PAINT_ART = 6000;

// The snow wind.
struct Wind {
    int32_t gust = 0;
    int32_t maximum = 0;
    int32_t strength = 0;
    int32_t step = 0;
    int32_t duration = 0;
    int32_t count = 0;
};

// Clears the slots and the state (no weather, counts 0).
void startup();
// Deletes every particle that is still a gump.
void shutdown();
// The weather message: type, count (at most 70 counts), temperature.
void SetWeather(int32_t type, int32_t count, int32_t temperature);
// One world tick.
void Update();
// No weather, every particle deleted.
void Clear();
// Moves every particle by (dx, dy) with the scrolled picture.
void Scroll(int32_t dx, int32_t dy);

// What the player update and the storm's lightning ask of the weather and the effects
// (the walking's scroll reaches Scroll through the in-game wiring of the moved view).
void InstallHooks();

// The state, for checks.
uint8_t Kind();
int8_t TargetCount();
int8_t Strength();
int32_t LiveCount();
WeatherParticle* Slot(int32_t index);
const Wind& CurrentWind();
int32_t FadeTimer();
int32_t SoundTimer();

} // namespace WeatherManager
