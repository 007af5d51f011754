#ifndef MENU_MENU_HTML_ANCHOR_H
#define MENU_MENU_HTML_ANCHOR_H

enum
{
   MENU_HTML_ANCHOR_SIZE = 1024 // of each output buffer
};

// The first anchor of text: its link (the quoted href) into link and its
// text into name, each at most MENU_HTML_ANCHOR_SIZE - 1 bytes. The tag,
// its attribute and the closing tag match in any case. 0 on success (also
// when nothing follows the tag: both stay empty); 1 when an output is
// missing, there is no anchor, or it is not closed (the link may then be
// filled already).
int menu_html_anchor_parse(const char *text, char *link, char *name);

#endif
