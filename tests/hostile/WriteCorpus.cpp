// Writes every archive of the hostile corpus into a folder, one NAME.hog each, for looking at
// them or seeding other tools:  hostile_corpus_writer FOLDER
#include "HostileCorpus.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }
    size_t bytes = 0;
    for (const hostile::CorpusEntry& entry : hostile::HostileCorpus()) {
        const std::string image = entry.make().image;
        const std::string path = std::string(argv[1]) + "/" + entry.name + ".hog";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(image.data(), static_cast<std::streamsize>(image.size()));
        file.close();
        if (!file) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        bytes += image.size();
    }
    std::cout << hostile::HostileCorpus().size() << " archives, " << bytes << " bytes\n";
    return 0;
}
