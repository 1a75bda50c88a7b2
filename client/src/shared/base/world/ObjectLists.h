// Linking world objects into the manager's doubly linked lists through member links.
#pragma once

#include "world/CObjectManager.h"

namespace ObjectLists {

using CObjectManager::ListEnds;

// Pushes at the head of a list linked through the given members.
template <class T, class L> void pushHead(ListEnds<L>& list, T* obj, T* T::*next, T* T::*prev) {
    obj->*prev = nullptr;
    obj->*next = static_cast<T*>(list.head);
    if (list.head) static_cast<T*>(list.head)->*prev = obj;
    else list.tail = obj;
    list.head = obj;
}

template <class T, class L> void pushTail(ListEnds<L>& list, T* obj, T* T::*next, T* T::*prev) {
    obj->*next = nullptr;
    obj->*prev = static_cast<T*>(list.tail);
    if (list.tail) static_cast<T*>(list.tail)->*next = obj;
    else list.head = obj;
    list.tail = obj;
}

// Unlinks when the object is in the list (it has a predecessor or is the head); true when it was.
template <class T, class L> bool unlink(ListEnds<L>& list, T* obj, T* T::*next, T* T::*prev) {
    if (!(obj->*prev) && list.head != obj) return false;
    if (obj->*prev) (obj->*prev)->*next = obj->*next;
    else list.head = obj->*next;
    if (obj->*next) (obj->*next)->*prev = obj->*prev;
    else list.tail = obj->*prev;
    obj->*next = obj->*prev = nullptr;
    return true;
}

} // namespace ObjectLists
