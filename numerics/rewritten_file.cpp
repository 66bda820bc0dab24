/*
 * Keeps one descriptor open across writes and overwrites the file from offset 0. Write first asks
 * StillAt whether the path still names the held file, by device and inode, and reopens it if not.
 * Close forgets path and text together, so after a failure the next Write opens afresh and skips
 * nothing.
 */
#include "numerics/rewritten_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool WriteAllAt(int fd, const char* p, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, p, n, offset);
        // An interrupted call wrote nothing and is repeated; a short write goes on from where it
        // stopped.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done, n -= std::size_t(done), offset += done;
    }
    return true;
}

} // namespace

void TRewrittenFile::Close() {
    if (nFile_ >= 0) ::close(nFile_);
    nFile_ = -1;
    sPath_.clear();
    sText_.clear();
}

bool TRewrittenFile::StillAt(const std::string& path) const {
    struct stat atPath{}, held{};
    return nFile_ >= 0 && path == sPath_ && ::stat(path.c_str(), &atPath) == 0 && ::fstat(nFile_, &held) == 0 &&
           atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
}

TRewrittenFile::TResult TRewrittenFile::Write(const std::string& path, const std::string& text) {
    if (!StillAt(path)) {
        Close();
        nFile_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (nFile_ < 0) return TResult::kCannotOpen;
        sPath_ = path;
    }
    struct stat st{};
    if (::fstat(nFile_, &st) != 0) {
        Close();
        return TResult::kCannotWrite;
    }
    const std::size_t length = std::size_t(st.st_size);
    if (bSkipUnchanged_ && text == sText_ && length == text.size()) return TResult::kWritten;
    // A 6-byte text over a 10-byte file is written with 4 line ends, then cut to 6.
    std::string padded = text;
    if (length > text.size()) padded.append(length - text.size(), '\n');
    if (!WriteAllAt(nFile_, padded.data(), padded.size(), 0) ||
        (padded.size() != text.size() && ::ftruncate(nFile_, off_t(text.size())) != 0)) {
        Close();
        return TResult::kCannotWrite;
    }
    sText_ = text;
    return TResult::kWritten;
}
