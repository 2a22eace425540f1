// Pointer events of the interface and the handler interfaces components implement to get them.
//
// Positions are screen pixels with the origin at the bottom-left corner, y up (so a drag to the
// right grows x and a drag upward grows y). The event system sends each event to the first
// component implementing the handler on the object hit, or on its nearest ancestor that has one.
#pragma once

#include <cstdint>

#include "platform/engine/Math.hpp"

namespace Engine {

class GameObject;

struct PointerEventData {
    int32_t pointerId = 0;               // -1 the mouse, else a touch's finger id
    Vector2 position;                    // now
    Vector2 delta;                       // since the previous event of this pointer
    Vector2 pressPosition;               // where it went down
    Vector2 scrollDelta;                 // wheel: lines, y up
    GameObject* pointerPress = nullptr;  // the object that took the pointer-down
    bool dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

}  // namespace Engine
