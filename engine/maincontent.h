#pragma once

// The page's own text: where, among the page's blocks, the article or the page's text lies, without
// the navigation, headers, footers, asides, comments, share and cookie blocks, forms and lists of
// links around it.
//
// One pass over the lines the scanner reads builds a light tree of the page's elements (no HTML
// parser: unknown or broken markup is taken as it comes, an end tag closes the nearest open
// element of its name, and the tree is bounded in elements and depth). The blocks of text are
// then scored by their length, their commas and full stops, the share of their text in links,
// the kind of their element and the class and id names around them; the element that gathers the
// best score wins, with those of its siblings that hold text of the same kind; inside, what is
// boilerplate by its kind, its names or its links is left out. A page without a clear winner (a
// home page of links, a form) has no main content: the whole page counts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pagelines.h"

// A stretch of the page text, by offsets in the lines set end to end (PageLineList::Offset).
struct ContentRange {
    size_t Begin = 0;
    size_t End = 0;  // past the last character
};

struct MainContent {
    // False when the page has no clear main content: then the whole page counts.
    bool Found = false;
    // The stretches of the page that belong to the main content, in order, apart and not empty.
    std::vector<ContentRange> Ranges;
    // The H1 heading of the main content when it stands outside it (in the header of an
    // article, above the text), so that the figures may count it with the text; empty when
    // there is none.
    ContentRange Headline;
    // Characters of visible text (blanks not counted) of the whole page and of the main content.
    int64_t PageChars = 0;
    int64_t KeptChars = 0;

    // Whether the character at the offset belongs to the main content (always, when none was
    // found).
    bool Contains(size_t offset) const;
    // Whether it belongs to the main content's heading.
    bool InHeadline(size_t offset) const { return offset >= Headline.Begin && offset < Headline.End; }
};

// The main content of a page.
MainContent FindMainContent(const PageLineList& lines);

// Answers Contains for offsets met in increasing order (as the scanner meets them) in constant
// time; an offset lower than the one before is answered too, by a search.
class MainContentCursor {
public:
    explicit MainContentCursor(const MainContent& content) : content_(content) {}
    bool Contains(size_t offset);

private:
    const MainContent& content_;
    size_t next_ = 0;  // the first range that does not end before the last offset asked
    size_t last_ = 0;
};

// The text of the main content (or of the whole page when none was found), one block of the page
// a string: its tags left out, blanks folded into single spaces, entities as written, the bytes
// as the page holds them. Script, style and comments are no text.
std::vector<std::string> MainContentText(const PageLineList& lines, const MainContent& content);

// A block of the page's text, as MainContentText gives it, and whether the figures of the main
// content count it (it lies in the main content or its heading; every block when none was found).
struct PageTextBlock {
    std::string Text;
    bool Counted = true;
};

// Every block of the page's text, in order, each marked.
std::vector<PageTextBlock> PageTextBlocks(const PageLineList& lines, const MainContent& content);
