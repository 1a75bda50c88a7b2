/*
 * Empties the history by clearing the shared visited-link list; holds no state itself.
 */
#include "messenger/WebPageHistory.h"

#include "ui/HTMLDocument.h"

void FreeWebPageHistory() { VisitedLinkList::Clear(); }
