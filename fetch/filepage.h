#pragma once

// Pages read from local files, delivered as answers with status 200. Each file is read when its
// fetch runs, cut into lines as it is read, and no further than the cap. A local page is a path
// as typed or a file:// address.

#include <map>
#include <string>
#include <vector>

#include "fetch/pagesource.h"

// The file a local address names, UTF-8: the path of a file:// address (its %XX escapes
// decoded; a host other than localhost names nothing), or else the address as it stands.
// address is Windows-1252.
std::string LocalPagePath(const std::string& address);

// True for an address beginning with file:// (in any letter case).
bool IsFileAddress(const std::string& address);

// The page of a local file, read now; its lines go into room (emptied first).
// charCap: the characters kept (PageSizeCap, or NoPageSizeCap to read up to the byte cap).
FetchedPage ReadPageFile(const std::string& address, const std::string& path, PageLineList room = {},
                         int32_t charCap = PageSizeCap);

class FilePageSource : public PageSource {
public:
    // Takes a file under the address it will be asked for; false when it cannot be read.
    bool Load(const std::string& address, const std::string& path);

    // Whether the address is a page of these: one taken by Load, a file:// address, or a
    // path to a file that exists.
    bool Serves(const std::string& address) const;

    std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) override;
    void GiveBack(PageLineList lines) override;

    // The characters of a page kept from now on (PageSizeCap unless set).
    void SetCharCap(int32_t cap) { charCap_ = cap; }

    // Bytes at the start of a file looked at to tell text from other data: a byte 00 among them
    // is no text.
    static constexpr size_t TextProbeBytes = 8000;

private:
    std::string PathOf(const std::string& address) const;

    std::map<std::string, std::string> paths_;
    std::vector<PageLineList> room_;
    int32_t charCap_ = PageSizeCap;  // lines given back, kept for the next pages
};
