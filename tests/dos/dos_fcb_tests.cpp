// File control blocks: the record functions over a file's bytes, what open and close keep in the
// FCB, the size in records, and delete and rename by pattern. Expected answers from Ralf
// Brown's interrupt list (INT 21h functions 0Fh-17h, 21h-24h, 27h, 28h).
#include "dos_test_support.hpp"

#include <fstream>
#include <iterator>

namespace {

using namespace dos_test;

constexpr std::uint16_t fcb_offset = 0x0600;
constexpr std::uint16_t transfer_offset = 0x0800;

// An FCB in the program's data with the transfer area beside it.
class Fcb {
  public:
    Fcb(Calls& calls, std::string_view packed_name, std::uint8_t drive = 0) : calls_(calls) {
        memory().fill(at(0), 0, 0x25);
        memory().write8(at(0), drive);
        for (std::size_t i = 0; i < 11; ++i) {
            memory().write8(at(std::uint16_t(1 + i)), std::uint8_t(packed_name[i]));
        }
        pc::Registers area;
        area.set_ah(0x1A);
        area.ds = calls.data_segment();
        area.dx = transfer_offset;
        calls.dos(area);
    }
    std::uint8_t call(std::uint8_t ah, std::uint16_t cx = 0, std::uint16_t* cx_out = nullptr) {
        pc::Registers r;
        r.set_ah(ah);
        r.cx = cx;
        r.ds = calls_.data_segment();
        r.dx = fcb_offset;
        r = calls_.dos(r);
        if (cx_out) {
            *cx_out = r.cx;
        }
        return r.al();
    }
    pc::FarPtr at(std::uint16_t offset) const {
        return calls_.at(std::uint16_t(fcb_offset + offset));
    }
    pc::Memory& memory() { return calls_.cpu().memory(); }
    std::uint16_t word(std::uint16_t offset) { return memory().read16(at(offset)); }
    std::uint32_t dword(std::uint16_t offset) { return memory().read32(at(offset)); }
    void set_random(std::uint32_t record) { memory().write32(at(0x21), record); }
    void set_record_size(std::uint16_t size) { memory().write16(at(0x0E), size); }
    void put_transfer(std::string_view bytes) { calls_.put(transfer_offset, bytes); }
    std::string transfer(std::size_t length) { return calls_.text_at(transfer_offset, length); }

  private:
    Calls& calls_;
};

class DosFcb : public DosTest {
  protected:
    std::string host_file(std::string_view name) {
        std::ifstream in(c.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(DosFcb, RecordsWrittenInSequenceReadBackWithTheLastOnePadded) {
    run([&](Calls& calls) {
        Fcb fcb(calls, "DATA    BIN");
        ASSERT_EQ(fcb.call(0x16), 0x00); // create
        EXPECT_EQ(fcb.word(0x0E), 128);
        EXPECT_EQ(fcb.memory().read8(fcb.at(0)), 3); // the default drive made explicit
        fcb.set_record_size(4);
        fcb.put_transfer("abcd");
        EXPECT_EQ(fcb.call(0x15), 0x00);
        fcb.put_transfer("efgh");
        EXPECT_EQ(fcb.call(0x15), 0x00);
        EXPECT_EQ(fcb.dword(0x10), 8u); // the size follows the writes
        EXPECT_EQ(fcb.memory().read8(fcb.at(0x20)), 2);
        EXPECT_EQ(fcb.call(0x10), 0x00);
        EXPECT_EQ(fcb.call(0x10), 0xFF); // closed already
    });
    EXPECT_EQ(host_file("DATA.BIN"), "abcdefgh");

    c.write("TEXT.TXT", "0123456789");
    run([&](Calls& calls) {
        Fcb fcb(calls, "TEXT    TXT");
        ASSERT_EQ(fcb.call(0x0F), 0x00);
        EXPECT_EQ(fcb.dword(0x10), 10u);
        EXPECT_NE(fcb.word(0x14), 0); // the date
        fcb.set_record_size(4);
        const std::pair<std::uint8_t, std::string> reads[] = {
            {0x00, "0123"}, {0x00, "4567"}, {0x03, std::string("89\0\0", 4)}, {0x01, ""}};
        for (const auto& [answer, bytes] : reads) {
            EXPECT_EQ(fcb.call(0x14), answer);
            EXPECT_EQ(fcb.transfer(bytes.size()), bytes);
        }
        fcb.call(0x10);
    });
}

TEST_F(DosFcb, RandomRecordsReadAndWriteWhereTheRecordNumberSays) {
    c.write("R.DAT", "AAAABBBBCCCCDDDD");
    run([&](Calls& calls) {
        Fcb fcb(calls, "R       DAT");
        ASSERT_EQ(fcb.call(0x0F), 0x00);
        fcb.set_record_size(4);
        fcb.set_random(2);
        EXPECT_EQ(fcb.call(0x21), 0x00);
        EXPECT_EQ(fcb.transfer(4), "CCCC");
        EXPECT_EQ(fcb.dword(0x21), 2u); // a random read does not move on
        EXPECT_EQ(fcb.memory().read8(fcb.at(0x20)), 2);
        fcb.put_transfer("xxxx");
        fcb.set_random(1);
        EXPECT_EQ(fcb.call(0x22), 0x00);
        // Block read of three records from record 1: two whole, the rest past the end.
        std::uint16_t moved = 0;
        EXPECT_EQ(fcb.call(0x27, 5, &moved), 0x01);
        EXPECT_EQ(moved, 3);
        EXPECT_EQ(fcb.transfer(12), "xxxxCCCCDDDD");
        EXPECT_EQ(fcb.dword(0x21), 4u);
        // The current record becomes the random one.
        fcb.memory().write16(fcb.at(0x0C), 1);
        fcb.memory().write8(fcb.at(0x20), 3);
        fcb.call(0x24);
        EXPECT_EQ(fcb.dword(0x21), 131u);
        // A block write of no records sets the length.
        fcb.set_random(3);
        EXPECT_EQ(fcb.call(0x28, 0), 0x00);
        fcb.call(0x10);
    });
    EXPECT_EQ(host_file("R.DAT"), "AAAAxxxxCCCC");
}

// 512 records of 128 bytes fill a whole segment: one byte more than a handle call can move.
TEST_F(DosFcb, ABlockReadStopsWhereTheTransferAreasSegmentOrOneCallEnds) {
    c.write("BIG.DAT", std::string(70'000, 'b'));
    run([&](Calls& calls) {
        Fcb fcb(calls, "BIG     DAT");
        ASSERT_EQ(fcb.call(0x0F), 0x00);
        pc::Registers area;
        area.set_ah(0x1A);
        area.ds = std::uint16_t(calls.data_segment() + 0x100);
        area.dx = 0;
        calls.dos(area);
        std::uint16_t moved = 0;
        EXPECT_EQ(fcb.call(0x27, 512, &moved), 0x02); // segment wrap
        EXPECT_EQ(moved, 511);
        EXPECT_EQ(calls.cpu().memory().read8({area.ds, 0xFF7F}), 'b');
        EXPECT_EQ(fcb.dword(0x21), 511u);
        fcb.call(0x10);
    });
}

TEST_F(DosFcb, TheSizeInRecordsIsRoundedUpAndNeedsNoOpenFile) {
    c.write("SIZE.DAT", std::string(300, 's'));
    run([&](Calls& calls) {
        Fcb fcb(calls, "SIZE    DAT");
        fcb.set_record_size(128);
        EXPECT_EQ(fcb.call(0x23), 0x00);
        EXPECT_EQ(fcb.dword(0x21) & 0xFFFFFF, 3u);
        Fcb missing(calls, "NONE    DAT");
        missing.set_record_size(128);
        EXPECT_EQ(missing.call(0x23), 0xFF);
    });
}

TEST_F(DosFcb, DeleteAndRenameGoByPattern) {
    for (const char* name : {"A1.TXT", "A2.TXT", "B1.TXT", "A3.DOC"}) {
        c.write(name, "x");
    }
    run([&](Calls& calls) {
        Fcb rename(calls, "A?      TXT");
        calls.cpu().memory().write_asciiz(rename.at(0x11), "Z?      OLD");
        EXPECT_EQ(rename.call(0x17), 0x00);
        Fcb erase(calls, "????????DOC");
        EXPECT_EQ(erase.call(0x13), 0x00);
        EXPECT_EQ(erase.call(0x13), 0xFF); // nothing left to delete
        Fcb missing(calls, "NOPE    TXT");
        EXPECT_EQ(missing.call(0x0F), 0xFF);
        Fcb no_drive(calls, "B1      TXT", 17);
        EXPECT_EQ(no_drive.call(0x0F), 0xFF);
        c.write("SUB/B1.TXT", "x");
        Fcb with_path(calls, "SUB\\B1  TXT"); // a name holds no path
        EXPECT_EQ(with_path.call(0x0F), 0xFF);
        EXPECT_EQ(with_path.call(0x16), 0xFF);
        // Records of an FCB never opened reach no file (not the console's entry 0).
        Fcb never_opened(calls, "B1      TXT");
        EXPECT_EQ(never_opened.call(0x14), 0x01);
        EXPECT_EQ(never_opened.call(0x15), 0x01);
    });
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(c.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B1.TXT", "SUB", "Z1.OLD", "Z2.OLD"}));
}

// An extended FCB: FFh, five reserved bytes and the attribute byte before the normal FCB.
TEST_F(DosFcb, AnExtendedFcbCreatesAndDeletesByItsAttributes) {
    run([&](Calls& calls) {
        auto& memory = calls.cpu().memory();
        const pc::FarPtr header = calls.at(std::uint16_t(fcb_offset - 7));
        memory.fill(header, 0, 7);
        memory.write8(header, 0xFF);
        memory.write8(header.plus(6), 0x02); // hidden
        Fcb body(calls, "SECRET  DAT");
        pc::Registers create;
        create.set_ah(0x16);
        create.ds = header.segment;
        create.dx = header.offset;
        EXPECT_EQ(calls.dos(create).al(), 0x00);
        EXPECT_EQ(body.word(0x0E), 128); // filled in past the header
        pc::Registers close = create;
        close.set_ah(0x10);
        EXPECT_EQ(calls.dos(close).al(), 0x00);
        EXPECT_EQ(calls.dos_path(0x43, "SECRET.DAT").cx & 0x02, 0x02);
        Fcb plain(calls, "SECRET  DAT");
        EXPECT_EQ(plain.call(0x13), 0xFF); // a normal FCB does not see a hidden file
        memory.write8(header, 0xFF);
        memory.write8(header.plus(6), 0x02);
        pc::Registers erase = create;
        erase.set_ah(0x13);
        EXPECT_EQ(calls.dos(erase).al(), 0x00);
    });
    EXPECT_FALSE(fs::exists(c.path() / "SECRET.DAT"));
}

TEST_F(DosFcb, AnFcbOpenHoldsNoHandleOfTheProgram) {
    c.write("HELD.TXT", "x");
    run([&](Calls& calls) {
        Fcb fcb(calls, "HELD    TXT");
        ASSERT_EQ(fcb.call(0x0F), 0x00);
        const auto handle = calls.open("HELD.TXT", 0);
        EXPECT_EQ(handle.ax, 5); // the first handle after the standard ones
        calls.close(handle.ax);
        EXPECT_EQ(fcb.call(0x14), 0x03);
        EXPECT_EQ(fcb.call(0x10), 0x00);
    });
}

} // namespace
