#include "ingame/WeatherManager.h"

#include <algorithm>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "ingame/Speech.h"
#include "platform/Random.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CMissileGump.h"
#include "ui/GumpArt.h"
#include "net/ObjectMessageHooks.h"

namespace {

struct State {
    uint8_t kind = WeatherManager::KIND_NONE;
    int8_t target = 0;
    int8_t strength = 0;
    WeatherParticle* slots[WeatherManager::MAX_PARTICLES] = {};
    int32_t live = 0;
    int32_t fadeTimer = 0;
    int32_t soundTimer = 0;
    WeatherManager::Wind wind;
};
State g;

// The same generator as the application's RandomBelow: a number from 0 to n - 1.
int32_t randomBelow(int32_t n) { return n < 1 ? 0 : int32_t(plat::randomNumber() % uint32_t(n)); }

int32_t viewWidth() { return GraphicManager::getGameplayWindowPixelWidth(); }
int32_t viewHeight() { return GraphicManager::getGameplayWindowPixelHeight(); }

constexpr uint16_t kRainDrop[9] = {0x01a5, 0x001e, 0x001e, 0x01a5, 0x001e, 0x01a5, 0x001e, 0x001e, 0x01a5};
constexpr uint16_t kSnowflake[9] = {0x001e, 0x7fff, 0x001e, 0x7fff, 0x7fff, 0x7fff, 0x001e, 0x7fff, 0x001e};

// The sky's sounds come from a point west of the player's usual spot.
void playSkySound(int32_t id) { ingameHooks.playSoundAt(id, 22 + randomBelow(30), 103, 4); }
void thunder() { playSkySound(40); }
void lightning() {
    const int32_t x = 22 + randomBelow(30);
    ingameHooks.lightningAt(x, 103, 4);
    ingameHooks.playSoundAt(41, x, 103, 4);
}
void windSound() { playSkySound(20 + randomBelow(3)); }

// A new particle in the first free slot, linked at the top of the gump tree; none when
// every slot is taken, the strength is above the slots, or a snowflake lacks its art.
void createParticle(bool snow) {
    if (g.strength > WeatherManager::MAX_PARTICLES) return;
    int32_t free = -1;
    for (int32_t i = 0; i < WeatherManager::MAX_PARTICLES && free < 0; ++i)
        if (!g.slots[i]) free = i;
    if (free < 0) return;
    if (snow && !GetGumpArtRecord(WeatherManager::SNOW_ART)) return;
    auto* p = new WeatherParticle(snow, free);
    g.slots[free] = p;
    ++g.live;
    CGump::Link(p, nullptr);
}

// Closes the particle of a slot; its close gives the slot back and lowers the live count.
// A slot left pointing at a closed gump is cleared the same way.
void removeSlot(int32_t i) {
    WeatherParticle* p = g.slots[i];
    if (!p) return;
    if (p->IsAlive()) {
        p->Destroy(1);
    }
    if (g.slots[i] == p) {
        g.slots[i] = nullptr;
        g.live = std::max(g.live - 1, 0);
    }
}

// Removes the particle of the first occupied slot; false when none is.
bool removeFirst() {
    for (int32_t i = 0; i < WeatherManager::MAX_PARTICLES; ++i)
        if (g.slots[i]) {
            removeSlot(i);
            return true;
        }
    return false;
}

void removeAll() {
    for (int32_t i = 0; i < WeatherManager::MAX_PARTICLES; ++i) removeSlot(i);
    g.live = 0;
}

void placeRandomly(WeatherParticle* p) {
    p->x = randomBelow(viewWidth());
    p->y = randomBelow(viewHeight());
}

void newSnowMotion(WeatherParticle* p) {
    p->driftX = 2 + randomBelow(4);
    p->fallY = 2 + randomBelow(4);
}

// The snow wind, advanced once for every particle moved.
void blowWind() {
    WeatherManager::Wind& w = g.wind;
    if (g.kind != WeatherManager::KIND_SNOW) {
        w.gust = 0;
        w.step = 0;
        w.strength = 0;
        return;
    }
    if (randomBelow(25000) == 10) {
        w.gust = 1;
        w.maximum = randomBelow(10);
        w.strength = 0;
        w.step = 2;
        w.duration = 15000 + randomBelow(500);
        w.count = 0;
        windSound();
    }
    if (!w.gust) {
        w.step = 0;
        w.strength = 0;
        return;
    }
    ++w.count;
    if (w.count % 100 == 0) w.strength = std::clamp(w.strength + w.step, 0, std::max(w.maximum, 0));
    if (w.count > w.duration / 2 && w.step > 0) w.step = -w.step;
    if (w.count > w.duration) {
        w.gust = 0;
        w.count = 0;
        w.duration = 0;
    }
}

void moveParticle(WeatherParticle* p) {
    const bool snow = g.kind == WeatherManager::KIND_SNOW;
    blowWind();
    p->life -= 1;
    p->x -= p->driftX;
    p->y += p->fallY;
    p->x -= g.wind.strength;
    if (snow && randomBelow(10) == 2) p->driftX += randomBelow(2) - 1;
    if (p->life >= 1 && p->x >= 0 && p->y >= 0 && p->x < viewWidth() && p->y < viewHeight()) return;
    // Reborn somewhere else in the view.
    if (snow) newSnowMotion(p);
    placeRandomly(p);
    if (snow) {
        p->life = 40 + randomBelow(40);
        if (FrameBitmap* b = p->CurrentBitmap())
            DrawGumpArt(CopySpan, WeatherManager::SNOW_PAINT_ART, 0, 0, b->surface());
    } else {
        p->life = 10 + randomBelow(10);
    }
}

} // namespace

// ---- WeatherParticle -------------------------------------------------------------------

WeatherParticle::WeatherParticle(bool snow, int32_t s)
    : CDumbGump(0, 0, 3, 3, 0, snow ? kSnowflake : kRainDrop, -1), slot(s) {
    label = "weather particle";
    if (snow) {
        newSnowMotion(this);
        life = 40 + randomBelow(40);
    } else {
        driftX = 16;
        fallY = 16;
        life = 10 + randomBelow(10);
    }
    placeRandomly(this);
}

WeatherParticle::~WeatherParticle() { releaseSlot(); }

void WeatherParticle::Close() {
    releaseSlot();
    CDumbGump::Close();
}

void WeatherParticle::releaseSlot() {
    if (slot >= 0 && slot < WeatherManager::MAX_PARTICLES && g.slots[slot] == this) {
        g.slots[slot] = nullptr;
        g.live = std::max(g.live - 1, 0);
    }
    slot = -1;
}

// ---- WeatherManager --------------------------------------------------------------------

namespace WeatherManager {

void startup() {
    KVReport::message("WeatherManager::startup: begin.\n");
    g = State{};
}

void shutdown() {
    removeAll();
    g = State{};
}

void SetWeather(int32_t type, int32_t count, int32_t /*temperature*/) {
    if (FilterWeather) return;
    g.fadeTimer = 0;
    g.soundTimer = 0;
    if (type == 254) return;
    count = std::clamp(count, 0, MAX_PARTICLES);
    g.target = int8_t(count);
    if (g.kind == KIND_NONE) {
        switch (type) {
        case 0:
            ShowSystemMessage(0, 3, "It begins to rain.");
            g.kind = KIND_RAIN;
            g.strength = 23;
            for (int32_t i = 0; i < 23; ++i) createParticle(false);
            break;
        case 1:
            ShowSystemMessage(0, 3, "A fierce storm approaches.");
            thunder();
            g.kind = KIND_RAIN;
            g.strength = int8_t(count);
            for (int32_t i = 0; i < count; ++i) createParticle(false);
            break;
        case 2:
            ShowSystemMessage(0, 3, "It begins to snow.");
            ingameHooks.playSound(22);
            g.kind = KIND_SNOW;
            g.strength = int8_t(count);
            for (int32_t i = 0; i < count; ++i) createParticle(true);
            break;
        case 3:
            ShowSystemMessage(0, 3, "A storm is brewing.");
            thunder();
            break;
        default: break;
        }
        return;
    }
    if (type == 3) {
        lightning();
        return;
    }
    if (type == 255) {
        g.kind = KIND_NONE;
        removeAll();
    }
    if (count > g.strength) {
        for (int32_t i = g.strength; i < count; ++i) createParticle(type != 0);
    } else if (count < g.strength) {
        for (int32_t i = count; i < g.strength; ++i)
            if (!removeFirst()) break;
    }
    g.strength = int8_t(count);
}

void Update() {
    if (g.kind == KIND_NONE) {
        removeAll();
        return;
    }
    const bool snow = g.kind == KIND_SNOW;
    if (g.live < g.target) createParticle(snow);
    else if (g.live > g.target) removeFirst();

    if (++g.fadeTimer > 360) {
        g.strength = int8_t(g.strength - 2);
        if (g.strength <= 0) {
            g.strength = 0;
            g.kind = KIND_NONE;
        }
        g.fadeTimer = 0;
    }
    if (++g.soundTimer > 90) {
        if (g.kind == KIND_RAIN) {
            const int32_t r = randomBelow(100);
            if (r < 20) lightning();
            else if (r > 90) thunder();
        }
        g.soundTimer = 0;
    }
    for (int32_t i = 0; i < MAX_PARTICLES; ++i) {
        WeatherParticle* p = g.slots[i];
        if (!p) continue;
        if (!p->IsAlive()) {
            removeSlot(i);
            continue;
        }
        moveParticle(p);
    }
}

void Clear() {
    g.kind = KIND_NONE;
    removeAll();
}

void Scroll(int32_t dx, int32_t dy) {
    for (WeatherParticle* p : g.slots)
        if (p) {
            p->x += dx;
            p->y += dy;
        }
}

void InstallHooks() {
    objectMessageHooks.clearWeather = Clear;
    // The lightning is an effect at the map point, linked into the gump tree.
    ingameHooks.lightningAt = [](int32_t x, int32_t y, int32_t z) {
        const EffectPoint at{int16_t(x), int16_t(y), int16_t(z)};
        CGump::Link(new CMissileGump(at, nullptr, 0, 0), nullptr);
    };
}

uint8_t Kind() { return g.kind; }
int8_t TargetCount() { return g.target; }
int8_t Strength() { return g.strength; }
int32_t LiveCount() { return g.live; }
WeatherParticle* Slot(int32_t index) { return index >= 0 && index < MAX_PARTICLES ? g.slots[index] : nullptr; }
const Wind& CurrentWind() { return g.wind; }
int32_t FadeTimer() { return g.fadeTimer; }
int32_t SoundTimer() { return g.soundTimer; }

} // namespace WeatherManager
