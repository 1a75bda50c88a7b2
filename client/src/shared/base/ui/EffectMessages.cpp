/*
 * Decodes the server's animation, effect and sound messages and passes them to the mobile, the
 * effect creators, the sequence recorder or the sound hooks. Each handler reads all its fields
 * first and acts only if the message was long enough, so a short one is dropped without a partial
 * effect. Serials are resolved to mobiles on arrival. Item drags come in by another way:
 * InstallDragEffect puts dragEffect into the object messages' hook table, and it must run before
 * that hook is used.
 */
#include "ui/EffectMessages.h"

#include "core/ByteReader.h"
#include "net/ObjectMessageHooks.h"
#include "net/PacketManager.h"
#include "ui/CMissileGump.h"
#include "ui/CSequence.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

namespace {

// The object of a serial when it is a mobile; anything else counts as absent.
CMobile* mobileOf(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The fields shared by 0x70 and 0xC0 (offsets 1 to 27).
bool readEffect(ByteReader& r, EffectArgs& a) {
    a.type = r.u8();
    // A serial that names no mobile leaves a null here; the points read below are filled in either
    // way.
    a.source = mobileOf(r.u32be());
    a.target = mobileOf(r.u32be());
    a.graphic = r.u16be();
    a.from.x = r.s16be();
    a.from.y = r.s16be();
    a.from.z = r.s8();
    a.to.x = r.s16be();
    a.to.y = r.s16be();
    a.to.z = r.s8();
    a.speed = r.u8();
    a.duration = r.u8();
    a.reverse = r.u8();
    a.pingPong = r.u8();
    a.fixedDirection = r.u8();
    a.explode = r.u8();
    return r.ok();
}

CMobile* asMobile(CDynamicObj* obj) { return obj && obj->IsMobile() ? static_cast<CMobile*>(obj) : nullptr; }

EffectPoint pointOf(int32_t x, int32_t y, int32_t z) { return EffectPoint{int16_t(x), int16_t(y), int16_t(z)}; }

// An item moving between two places: from the source mobile, else the source point, to the
// target mobile, else the target point; speed 5, fixed direction, no explosion.
void dragEffect(int32_t graphic, CDynamicObj* source, int32_t sx, int32_t sy, int32_t sz, CDynamicObj* target,
                int32_t tx, int32_t ty, int32_t tz) {
    CMobile* from = asMobile(source);
    CMobile* to = asMobile(target);
    // A mobile takes precedence over the coordinates at its end. With a source mobile and no
    // target mobile, the item flies from the mobile to tx, ty, tz, and sx, sy, sz go unused.
    if (from && to)
        CreateDragEffectObjToObj(graphic, from, to, 5, 1, 0);
    else if (from)
        CreateDragEffectObjToPoint(graphic, from, pointOf(tx, ty, tz), 5, 1, 0);
    else if (to)
        CreateDragEffectPointToObj(graphic, pointOf(sx, sy, sz), to, 5, 1, 0);
    else
        CreateDragEffectPointToPoint(graphic, pointOf(sx, sy, sz), pointOf(tx, ty, tz), 5, 1, 0);
}

} // namespace

namespace PacketManager {

void HandleMobileAnimation(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const int32_t action = r.u16be();
    const int32_t frames = r.u16be();
    const int32_t repeat = r.u16be();
    const bool backward = r.u8() != 0;
    const bool pingPong = r.u8() != 0;
    const int32_t delay = r.u8();
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleMobileAnimation", length);
        return;
    }
    // A serial that is unknown or not a mobile is no error: the action is skipped without a
    // report.
    if (CMobile* m = mobileOf(serial)) m->StartAnimation(action, frames, delay, repeat, backward, pingPong);
}

void HandleGraphicEffect(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    EffectArgs a;
    if (!readEffect(r, a)) {
        DropShortMessage("PacketManager", "HandleGraphicEffect", length);
        return;
    }
    CreateEffect(a);
}

void HandleHuedEffect(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    EffectArgs a;
    // The shared part's result is kept and tested together with the two extra fields, so nothing
    // is created unless all 36 bytes are there.
    const bool ok = readEffect(r, a);
    a.hue = r.s32be();
    a.renderMode = r.s32be();
    if (!ok || !r.ok()) {
        DropShortMessage("PacketManager", "HandleHuedEffect", length);
        return;
    }
    CreateHuedEffect(a);
}

void HandleSequence(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t count = r.u8();
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleSequence", length);
        return;
    }
    CSequence::HandleCount(count);
}

void HandlePlaySound(const uint8_t* message, int32_t length) {
    // Sounds above this id do not exist.
    constexpr int32_t LAST_SOUND = 654;
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t mode = r.u8();
    const int32_t sound = r.u16be();
    r.skip(2);
    const int32_t x = r.u16be(), y = r.u16be(), z = r.s16be();
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandlePlaySound", length);
        return;
    }
    // Mode 0 sets the ambient sound and returns before the LAST_SOUND limit and the recorder, so
    // neither applies to it.
    if (mode == 0) {
        uiHooks.setAmbient(sound);
        return;
    }
    if (sound > LAST_SOUND) return;
    // A true result means the sequence has taken the sound in, so it is not played now as well.
    if (CSequence::RecordSound(sound, x, y, z)) return;
    uiHooks.playSoundAt(sound, x, y, z);
}

void InstallDragEffect() { objectMessageHooks.dragEffect = dragEffect; }

} // namespace PacketManager
