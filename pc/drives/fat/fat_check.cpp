/*
 * Walks the folder tree of an image from the root and notes, for each cluster reached, the path
 * that holds it. A cluster reached twice shows up as shared, and once the walk is over, an
 * allocated cluster without an owner is lost. The count of lost clusters therefore has to come
 * after the walk. Faults are gathered as text and the walk goes on where it can, so one run
 * reports many of them.
 */
#include "pc/drives/fat/fat_check.hpp"

#include "pc/drives/fat/fat_volume.hpp"

#include <map>
#include <stdexcept>

namespace pc::drives::fat {

namespace {

class Checker {
  public:
    // owner_ is indexed by cluster number itself, and numbering starts at first_data_cluster,
    // hence the extra places. An empty string means no owner yet, which works because a claimed
    // path begins with a backslash.
    explicit Checker(const FatFileSystem& fs)
        : fs_(fs), owner_(fs.geometry().cluster_count() + first_data_cluster) {}

    void folder(std::uint32_t cluster, const std::string& path, int depth) {
        // Deeper than any path DOS can name: a folder that contains itself.
        constexpr int deepest = 32;
        // A folder that holds itself is reported as sharing its clusters but is still entered, so
        // this limit is what ends the recursion.
        if (depth > deepest) {
            fault(path + ": folders nested too deep (a folder that holds itself?)");
            return;
        }
        const auto entries = fs_.entries(cluster);
        if (!entries) {
            fault(path + "\\: the folder's clusters cannot be read");
            return;
        }
        for (const FolderEntry& entry : *entries) {
            // The dot entries point back at this folder and its parent; following them would
            // report their clusters as shared.
            if (!entry.is_dot()) {
                file_or_folder(entry, path + "\\" + dos_name_of(entry.name), depth);
            }
        }
    }

    void lost_clusters() {
        std::uint32_t lost = 0;
        for (std::uint32_t cluster = first_data_cluster; fs_.is_data_cluster(cluster); ++cluster) {
            const std::uint32_t next = fs_.next_of(cluster);
            // Clusters marked bad are in use by no file on purpose, so they do not count as lost.
            if (next != 0 && next != bad_cluster() && owner_[cluster].empty()) {
                ++lost;
            }
        }
        if (lost > 0) {
            fault(std::to_string(lost) + " clusters are allocated to no file");
        }
    }

    std::vector<std::string> faults;

  private:
    std::uint32_t bad_cluster() const { return fs_.geometry().twelve_bit() ? 0xFF7 : 0xFFF7; }

    void fault(std::string line) { faults.push_back(std::move(line)); }

    void file_or_folder(const FolderEntry& entry, const std::string& path, int depth) {
        // First cluster 0 is valid and means that nothing is allocated, as for an empty file.
        if (entry.first_cluster != 0 && !fs_.is_data_cluster(entry.first_cluster)) {
            fault(path + ": its first cluster " + std::to_string(entry.first_cluster) +
                  " lies past the disk");
            return;
        }
        const Chain chain = fs_.chain(entry.first_cluster);
        if (chain.broken) {
            fault(path + ": its FAT chain loops or points past the end after " +
                  std::to_string(chain.clusters.size()) + " clusters");
        }
        // A broken chain still claims the clusters walked before the break, so they are not
        // counted as lost too. The first path to claim a cluster stays its owner.
        for (const std::uint32_t cluster : chain.clusters) {
            if (!owner_[cluster].empty()) {
                fault(path + ": cluster " + std::to_string(cluster) + " is also " +
                      owner_[cluster] + "'s");
            } else {
                owner_[cluster] = path;
            }
        }
        if (entry.is_folder()) {
            if (entry.first_cluster == 0) {
                // A folder with a broken chain is not entered: entries() would refuse it, adding a
                // second fault for the same cause.
                fault(path + ": a folder without clusters");
            } else if (!chain.broken) {
                folder(entry.first_cluster, path, depth + 1);
            }
            // Folder entries carry no useful size in FAT, so the size test below is for files
            // only.
            return;
        }
        const std::uint64_t room =
            std::uint64_t(chain.clusters.size()) * fs_.geometry().cluster_bytes();
        // Rounds the size up to whole clusters: with 2048-byte clusters, 5000 bytes need 3
        // clusters, or 6144 bytes. A chain that is too long is reported as well as one too short,
        // and an empty file must have no chain.
        const std::uint64_t needed =
            (std::uint64_t(entry.size) + fs_.geometry().cluster_bytes() - 1) /
            fs_.geometry().cluster_bytes() * fs_.geometry().cluster_bytes();
        if (!chain.broken && room != needed) {
            fault(path + ": " + std::to_string(entry.size) + " bytes in a chain of " +
                  std::to_string(chain.clusters.size()) + " clusters");
        }
    }

    const FatFileSystem& fs_;
    std::vector<std::string> owner_;
};

} // namespace

std::vector<std::string> check_image(const std::filesystem::path& image) {
    try {
        const FatVolume volume(image, ImageAccess::read_only);
        Checker checker(volume.file_system());
        if (!volume.mount_notice().empty()) {
            checker.faults.push_back(volume.mount_notice());
        }
        checker.folder(root_folder, "", 0);
        checker.lost_clusters();
        return checker.faults;
    } catch (const std::invalid_argument& refused) {
        // A refusal to mount arrives as an exception and becomes the single line of the result.
        return {refused.what()};
    }
}

} // namespace pc::drives::fat
