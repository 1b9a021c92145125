// A buffered read-only libzip source over a descriptor: see zip_file_source.h.
#include "platform/zip_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvek::platform {

namespace {

// Lets libzip read an archive through a descriptor with one large block in memory, so that many
// small reads cost few system calls. openZipBuffered opens and checks the file, wraps it in a
// BufferedSource and hands that to libzip, which from then on drives it through callback(). Seeks
// only move m_pos; the next read serves from the block or refills it there. Ownership passes in
// steps: the state owns the descriptor, the source owns the state, and the opened archive owns the
// source.
constexpr std::size_t kBlock = 256 * 1024;

class BufferedSource {
public:
    // Takes over the descriptor, which the destructor closes. The size is fixed here, and reads
    // stop at it even if the file grows.
    BufferedSource(int fd, zip_uint64_t size) : m_fd(fd), m_size(size), m_block(kBlock)
    {
        zip_error_init(&m_error);
    }
    ~BufferedSource()
    {
        ::close(m_fd);
        zip_error_fini(&m_error);
    }
    BufferedSource(const BufferedSource&) = delete;
    BufferedSource& operator=(const BufferedSource&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* self = static_cast<BufferedSource*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // The block is kept, since it still holds bytes of the same descriptor.
            self->m_pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), len);
        // The descriptor stays open because libzip may open the source again; ZIP_SOURCE_FREE
        // closes it.
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = self->m_size;
            // libzip heeds only the fields flagged as valid, so the size needs its bit.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, len);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Resolves the offset against the start, the current position or the end, and records
            // an error when the result falls outside the file. m_pos is then left as it was.
            const zip_int64_t to = zip_source_seek_compute_offset(self->m_pos, self->m_size, data, len, &self->m_error);
            if (to < 0)
                return -1;
            self->m_pos = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(self->m_pos);
        case ZIP_SOURCE_SUPPORTS:
            // libzip needs seek and tell to open an archive from a source. No write command is
            // listed, which makes it read-only; -1 ends the argument list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    // Copies from the block while the position lies in it; refills the block
    // at the position otherwise. A read at least a block long bypasses it.
    zip_int64_t read(char* out, zip_uint64_t len)
    {
        if (m_pos >= m_size || len == 0)
            return 0;
        len = std::min<zip_uint64_t>(len, m_size - m_pos);
        if (m_pos < m_blockStart || m_pos >= m_blockStart + m_blockLength) {
            // Copying such a read through the block would gain nothing. The block keeps its old
            // contents and range, so a later seek back can still use them.
            if (len >= m_block.size())
                return readAt(out, len);
            const ssize_t n = pread(m_block.data(), m_block.size());
            if (n < 0)
                return -1;
            // Set only after a successful read, so a failed one does not move the block's range to
            // the new position.
            m_blockStart = m_pos;
            m_blockLength = std::size_t(n);
            if (n == 0)
                return 0;
        }
        const std::size_t offset = std::size_t(m_pos - m_blockStart);
        // May return less than asked: with a block of 262144 bytes from 0, 1000 bytes wanted at
        // 262000 give 144, and the next call refills at 262144.
        const std::size_t n = std::min<std::size_t>(std::size_t(len), m_blockLength - offset);
        std::memcpy(out, m_block.data() + offset, n);
        m_pos += n;
        return zip_int64_t(n);
    }

    zip_int64_t readAt(char* out, zip_uint64_t len)
    {
        // At most 1 GiB a call; a longer request comes back short, with m_pos moved by what was
        // read.
        const ssize_t n = pread(out, std::size_t(std::min<zip_uint64_t>(len, 1u << 30)));
        if (n < 0)
            return -1;
        m_pos += zip_uint64_t(n);
        return n;
    }

    ssize_t pread(char* out, std::size_t len)
    {
        for (;;) {
            // Reads at m_pos without using the descriptor's own offset, and tries again when a
            // signal interrupts. Moving m_pos is left to the callers.
            const ssize_t n = ::pread(m_fd, out, len, off_t(m_pos));
            if (n >= 0 || errno != EINTR) {
                if (n < 0)
                    zip_error_set(&m_error, ZIP_ER_READ, errno);
                return n;
            }
        }
    }

    int m_fd;
    zip_uint64_t m_size;
    zip_uint64_t m_pos = 0;
    std::vector<char> m_block;
    zip_uint64_t m_blockStart = 0;
    // Zero until the first refill, so no position lies in the block and the first read loads it or
    // bypasses it.
    std::size_t m_blockLength = 0;
    zip_error_t m_error;
};

} // namespace

Result<zip_t*> openZipBuffered(const std::filesystem::path& zipFile)
{
    const std::string shown = "\"" + zipFile.string() + "\"";
    const int fd = ::open(zipFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = fd < 0 ? errno : EISDIR;
        if (fd >= 0)
            ::close(fd);
        return Status::error("não foi possível abrir o arquivo ZIP " + shown + ": " + std::strerror(err));
    }
    // From here on the state closes the descriptor, on the early returns below as well.
    auto state = std::make_unique<BufferedSource>(fd, zip_uint64_t(st.st_size));
    if (st.st_size == 0) // libzip would take an empty source for a new, empty archive
        return Status::error("arquivo ZIP inválido ou danificado " + shown + ": arquivo vazio");
    zip_error_t error;
    zip_error_init(&error);
    // On failure the state is still owned here, and its unique_ptr frees it.
    zip_source_t* source = zip_source_function_create(&BufferedSource::callback, state.get(), &error);
    if (source == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Status::error("não foi possível abrir o arquivo ZIP " + shown + ": " + text);
    }
    (void)state.release(); // the source frees it (ZIP_SOURCE_FREE)
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (za == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        // A failed open leaves the source with the caller; freeing it runs ZIP_SOURCE_FREE, which
        // deletes the state and closes the file.
        zip_source_free(source);
        return Status::error("arquivo ZIP inválido ou danificado " + shown + ": " + text);
    }
    zip_error_fini(&error);
    return za;
}

} // namespace orvek::platform
