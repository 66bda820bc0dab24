// A small file rewritten often (a fit's best parameters at every new best point, the optimiser's trace at
// every progress line), held open between writes: a rewrite in place costs microseconds where truncating the
// file waits for the disk to take the old content.
#pragma once

#include <string>

class TRewrittenFile {
  public:
    enum class TResult { kWritten, kCannotOpen, kCannotWrite };

    // bSkipUnchanged: the same text as the last write is not written again while the file keeps its length.
    explicit TRewrittenFile(bool bSkipUnchanged = false) : bSkipUnchanged_(bSkipUnchanged) {}
    ~TRewrittenFile() { Close(); }
    TRewrittenFile(const TRewrittenFile&) = delete;
    TRewrittenFile& operator=(const TRewrittenFile&) = delete;

    // The file at path (created when missing) holds exactly text afterwards, and a complete list of lines at
    // every instant: a text shorter than the file goes in padded with empty lines, where a reader stops, and
    // the length is cut after. The open descriptor serves while it is still the file at path (not removed or
    // replaced since); a failed write closes it.
    TResult Write(const std::string& path, const std::string& text);
    void Close();

  private:
    bool StillAt(const std::string& path) const;

    bool bSkipUnchanged_;
    std::string sPath_, sText_; // the file held open and the text last written to it
    int nFile_ = -1;
};
