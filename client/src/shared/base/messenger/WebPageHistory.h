// The pages the messenger's web page window has shown are the process's followed-link
// list (VisitedLinkList, ui/HTMLDocument.h): its entries, count and back position.
#pragma once

// Empties the history (at exit).
void FreeWebPageHistory();
