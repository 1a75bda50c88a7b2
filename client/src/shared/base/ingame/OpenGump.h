// Opening windows by kind code: a few codes name window classes (journal 7, status bar 8,
// paperdoll 10, shop 48, amount chooser 49, options 5000, radar 5010/5011), every other code
// is a gump-art id that becomes a plain gump showing that art or, asked as a container, a
// container window at the cascade. An open window of the same object is raised instead.
#pragma once
#include <cstdint>

class CGump;
class CObj;

namespace CGumpManager {
// `object` may be null; `parent` is the gump to link under (null: top level); asContainer
// asks for a container window for an art kind; wantStatus asks, for a mobile, for its
// status bar among its open gumps. Null (logged) when nothing opened: kinds 8, 10 and 48
// need a mobile, 49 an item, a container window a container.
CGump* OpenGump(CObj* object, int32_t kind, CGump* parent, int32_t asContainer, int32_t wantStatus);
} // namespace CGumpManager
