#pragma once
// The command interpreter stand-in, run as COMMAND.COM: "/C command" carries out one command
// and ends; without /C it reads commands at a prompt until EXIT. The current drive and folders
// it leaves are DOS's and stay in force after it ends.
#include "guest/dos_client.hpp"
#include "guest/program.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class CommandInterpreter : public guest::Program {
  public:
    std::uint8_t run(guest::ProgramContext& context) override;

  private:
    struct Session;
    using Builtin = void (CommandInterpreter::*)(Session&, std::string_view arguments);
    struct BuiltinCommand {
        std::string_view name;
        Builtin run;
    };
    static const std::vector<BuiltinCommand>& builtins();

    void execute_line(Session& session, std::string_view line);
    void change_drive(Session& session, char letter);
    void run_program(Session& session, std::string_view name, std::string_view tail);
    void run_batch(Session& session, const std::string& path, std::string_view tail);
    std::optional<std::string> find_program(Session& session, std::string_view name);
    void interactive(Session& session);
    std::string prompt(Session& session);

    void change_folder(Session& session, std::string_view arguments);
    void make_folder(Session& session, std::string_view arguments);
    void remove_folder(Session& session, std::string_view arguments);
    void copy(Session& session, std::string_view arguments);
    void remove_files(Session& session, std::string_view arguments);
    void directory(Session& session, std::string_view arguments);
    void type(Session& session, std::string_view arguments);
    void echo(Session& session, std::string_view arguments);
    void version(Session& session, std::string_view arguments);
    void remark(Session& session, std::string_view arguments);
    void exit(Session& session, std::string_view arguments);

    static bool names_device(Session& session, const std::string& path);
    bool copy_file(Session& session, const std::string& source, const std::string& target);
};

} // namespace pc
