#include "checks/zone_audit.h"

#include "platform/error.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ruvex {

namespace {

// Deeper than any program's calls; bounds the following's recursion.
constexpr std::size_t max_call_depth = 200;
// Routines, branches and loop bodies open along the way followed: calls
// inside deeply nested constructs would otherwise multiply the reader's
// nesting bound by the call depth on the stack. Far beyond any program.
constexpr std::size_t max_open_depth = 1000;

struct held_zone {
    int zone = 0;
    std::uint32_t node = 0; // of the relation's graph
    audit_spot at;          // its request
};

// Adds `value` to a set kept as a short vector (a zone's robots are a few);
// true when it was not there.
bool add_once(std::vector<int>& set, int value)
{
    if (std::find(set.begin(), set.end(), value) != set.end())
        return false;
    set.push_back(value);
    return true;
}

// A routine and the zones held at its start, as the key of what it leaves held.
struct start_key {
    std::uint32_t routine = 0;
    std::vector<int> zones; // sorted

    bool operator==(const start_key&) const = default;
};

struct start_hash {
    std::size_t operator()(const start_key& k) const
    {
        std::size_t h = k.routine;
        for (int z : k.zones)
            h = h * 1000003u ^ static_cast<std::size_t>(static_cast<unsigned>(z));
        return h;
    }
};

// Kind, backup, routine, line and zone of a finding.
struct finding_key {
    audit_kind kind;
    std::uint32_t backup, routine;
    int line, zone;

    bool operator==(const finding_key&) const = default;
};

struct finding_hash {
    std::size_t operator()(const finding_key& k) const
    {
        std::size_t h = static_cast<std::size_t>(k.kind);
        for (std::size_t v : {std::size_t{k.backup}, std::size_t{k.routine}, static_cast<std::size_t>(k.line),
                              static_cast<std::size_t>(static_cast<unsigned>(k.zone))})
            h = h * 1000003u ^ v;
        return h;
    }
};
using held_set = std::vector<held_zone>;

held_set::const_iterator holding(const held_set& held, int zone, std::size_t among)
{
    const auto end = held.begin() + static_cast<std::ptrdiff_t>(std::min(among, held.size()));
    const auto h = std::find_if(held.begin(), end, [&](const held_zone& z) { return z.zone == zone; });
    return h == end ? held.end() : h;
}

// `into` and every zone of `other` it lacks.
void unite(held_set& into, const held_set& other)
{
    for (const held_zone& h : other)
        if (holding(into, h.zone, into.size()) == into.end())
            into.push_back(h);
}

// The steps of one robot on one edge.
struct robot_steps {
    int robot = 0;
    std::size_t count = 0;
    order_step first;
};

// The relation as a graph over zones.
struct edge {
    std::uint32_t from = 0; // node index
    std::uint32_t to = 0;
    std::vector<robot_steps> robots;

    bool carries_other_than(int robot) const
    {
        return std::any_of(robots.begin(), robots.end(), [&](const robot_steps& s) { return s.robot != robot; });
    }
};

// Edges grouped by a key in one array: those of key k are
// items[first[k]] to items[first[k + 1]] (compressed rows).
struct grouped {
    std::vector<std::uint32_t> first, items;

    template <class Key> grouped(std::size_t keys, std::size_t count, Key key) : first(keys + 1, 0), items(count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto k = key(i); k < keys)
                ++first[k + 1];
        for (std::size_t k = 0; k < keys; ++k)
            first[k + 1] += first[k];
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto k = key(i); k < keys)
                items[next[k]++] = i;
        items.resize(first[keys]);
    }
    std::size_t size(std::size_t k) const { return first[k + 1] - first[k]; }
    const std::uint32_t* begin(std::size_t k) const { return items.data() + first[k]; }
    const std::uint32_t* end(std::size_t k) const { return items.data() + first[k + 1]; }
};

// One program being followed.
struct walk {
    std::uint32_t backup = 0;
    const rapid_program* program = nullptr;
    int robot = 0;
    bool unreached = false;
    std::vector<char> visited;
    std::vector<std::uint32_t> stack;
    // per routine on the stack: what its RETURNs leave held, merged
    std::vector<std::optional<held_set>> returns;
    // routine and zones held at its start: what it leaves held (none when it
    // never returns)
    std::unordered_map<start_key, std::optional<held_set>, start_hash> done;
    // the same for loops, by the index of the loop statement
    std::unordered_map<start_key, std::optional<held_set>, start_hash> loops_done;
    // the loop whose next pass is being followed
    int loop_line = 0;
    // loops around what is being followed
    int loops = 0;
    // statement lists being followed, one inside the other
    std::size_t open = 0;
    // routines followed so far
    std::size_t starts = 0;
    // call statements naming each routine
    std::vector<std::uint32_t> call_sites;
};

class auditor {
public:
    auditor(const std::vector<audit_backup>& backups, const audit_options& options)
        : backups_(backups), options_(options)
    {
    }

    zone_audit run()
    {
        for (std::uint32_t b = 0; b < backups_.size(); ++b) {
            add_source(b);
            count_program(b);
            if (options_.flat)
                read_flat(b);
            else
                follow_backup(b);
        }
        find_cycles();
        for (auto& [zone, z] : zones_) {
            result_.zones.push_back(std::move(z.summary));
            if (z.robots.size() == 1)
                found(audit_kind::one_robot_only, {zone}, z.first);
        }
        zones_.clear();
        std::stable_sort(found_.begin(), found_.end(), [](const audit_finding& a, const audit_finding& b) {
            return std::pair(severity_of(a.kind), a.kind) < std::pair(severity_of(b.kind), b.kind);
        });
        result_.findings = std::move(found_);
        // The pairs' index is done with: its room goes to the order's copy,
        // which for a long relation is as large.
        std::unordered_map<std::uint64_t, std::uint32_t>().swap(edge_of_pair_);
        result_.order.reserve(order_.size());
        for (const auto& [e, slot] : order_)
            result_.order.push_back({edges_[e].robots[slot].first, edges_[e].robots[slot].count});
        return std::move(result_);
    }

private:
    struct zone_state {
        zone_summary summary;
        std::vector<int> robots, requesting, clearing;
        audit_spot first;
    };

    const std::vector<audit_backup>& backups_;
    const audit_options& options_;
    zone_audit result_;
    // a robot by its name; a nameless one by its backup's entry
    std::map<std::pair<optional_text, std::string>, int> robot_ids_;
    std::map<int, zone_state> zones_;
    std::unordered_map<int, std::uint32_t> node_of_zone_;
    std::vector<int> zone_of_node_;
    std::unordered_map<std::uint64_t, std::uint32_t> edge_of_pair_;
    std::vector<edge> edges_;
    // (edge, robot slot) in the order first found
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;
    std::vector<audit_finding> found_;
    // kind, backup, routine, line, zone of every finding but cycles, once each
    std::unordered_set<finding_key, finding_hash> found_at_;

    int robot_id(std::uint32_t b)
    {
        const audit_backup& backup = backups_[b];
        const std::pair<optional_text, std::string> key{backup.robot, backup.robot ? std::string() : backup.entry};
        return robot_ids_.try_emplace(key, static_cast<int>(robot_ids_.size())).first->second;
    }

    std::uint32_t node(int zone)
    {
        auto [it, added] = node_of_zone_.try_emplace(zone, static_cast<std::uint32_t>(zone_of_node_.size()));
        if (added)
            zone_of_node_.push_back(zone);
        return it->second;
    }

    void add_source(std::uint32_t b)
    {
        const audit_backup& backup = backups_[b];
        audit_source s{backup.robot, backup.entry, backup.program.modules, {}};
        for (const rapid_routine& r : backup.program.routines)
            s.routines.push_back({r.name, r.module});
        result_.sources.push_back(std::move(s));
    }

    // Every instruction once, whether followed or not.
    void count_program(std::uint32_t b)
    {
        const rapid_program& p = backups_[b].program;
        const optional_text& name = backups_[b].robot;
        const int robot = robot_id(b);
        for (std::uint32_t r = 0; r < p.routines.size(); ++r)
            for (std::uint32_t i = p.routines[r].first; i < p.routines[r].end; ++i) {
                const rapid_statement& s = p.statements[i];
                if (s.kind != statement_kind::request && s.kind != statement_kind::clearance)
                    continue;
                for (std::uint32_t k = s.value; k < s.end; ++k) {
                    const int zone = p.zones[k];
                    auto [it, added] = zones_.try_emplace(zone);
                    zone_state& z = it->second;
                    if (added) {
                        z.summary.zone = zone;
                        z.first = {b, r, s.line};
                    }
                    add_once(z.robots, robot);
                    if (s.kind == statement_kind::request) {
                        ++z.summary.requests;
                        if (add_once(z.requesting, robot))
                            z.summary.requesting.push_back(name);
                    } else {
                        ++z.summary.clearances;
                        if (add_once(z.clearing, robot))
                            z.summary.clearing.push_back(name);
                    }
                }
            }
    }

    // A finding at `at`, once per kind, place and zone; null when known.
    audit_finding* found(audit_kind kind, std::vector<int> zones, const audit_spot& at, bool unreached = false)
    {
        if (!found_at_.insert({kind, at.backup, at.routine, at.line, zones.empty() ? 0 : zones.front()}).second)
            return nullptr;
        audit_finding& f = found_.emplace_back();
        f.kind = kind;
        f.zones = std::move(zones);
        f.place = at;
        f.unreached = unreached;
        return &f;
    }

    void add_step(const held_zone& held, int taken, std::uint32_t to, const audit_spot& at, int robot)
    {
        const std::uint32_t from = held.node;
        const std::uint64_t key = (static_cast<std::uint64_t>(from) << 32) | to;
        auto [it, added] = edge_of_pair_.try_emplace(key, static_cast<std::uint32_t>(edges_.size()));
        if (added)
            edges_.push_back({from, to, {}});
        edge& e = edges_[it->second];
        for (robot_steps& s : e.robots)
            if (s.robot == robot) {
                ++s.count;
                return;
            }
        order_.emplace_back(it->second, static_cast<std::uint32_t>(e.robots.size()));
        e.robots.push_back({robot, 1, {held.zone, taken, at, held.at}});
    }

    void request(const walk& w, const rapid_statement& s, const audit_spot& at, held_set& held)
    {
        const std::vector<int>& zones = w.program->zones;
        // Zones named by one instruction are taken at once: no order between them.
        const std::size_t before = held.size();
        for (std::uint32_t k = s.value; k < s.end; ++k) {
            const int zone = zones[k];
            const auto h = holding(held, zone, before);
            if (h != held.end()) {
                if (audit_finding* f = found(audit_kind::requested_while_held, {zone}, at, w.unreached)) {
                    f->since = h->at;
                    f->loop_line = w.loop_line;
                }
                continue;
            }
            const std::uint32_t to = node(zone);
            for (std::size_t j = 0; j < before; ++j)
                add_step(held[j], zone, to, at, w.robot);
        }
        for (std::uint32_t k = s.value; k < s.end; ++k)
            if (holding(held, zones[k], held.size()) == held.end())
                held.push_back({zones[k], node(zones[k]), at});
    }

    void clearance(const walk& w, const rapid_statement& s, const audit_spot& at, held_set& held)
    {
        for (std::uint32_t k = s.value; k < s.end; ++k) {
            const auto h = holding(held, w.program->zones[k], held.size());
            if (h == held.end())
                found(audit_kind::cleared_without_request, {w.program->zones[k]}, at, w.unreached);
            else
                held.erase(h);
        }
    }

    void held_at_end(const walk& w, const held_set& held)
    {
        for (const held_zone& h : held)
            found(audit_kind::held_at_end, {h.zone}, h.at, w.unreached);
    }

    // Today's reading: each procedure alone, its instructions in line order;
    // FUNC and TRAP counted only.
    void read_flat(std::uint32_t b)
    {
        walk w;
        w.backup = b;
        w.program = &backups_[b].program;
        w.robot = robot_id(b);
        const rapid_program& p = *w.program;
        for (std::uint32_t r = 0; r < p.routines.size(); ++r) {
            if (p.routines[r].kind != routine_kind::proc)
                continue;
            held_set held;
            for (std::uint32_t i = p.routines[r].first; i < p.routines[r].end; ++i) {
                const rapid_statement& s = p.statements[i];
                const audit_spot at{b, r, s.line};
                if (s.kind == statement_kind::request)
                    request(w, s, at, held);
                else if (s.kind == statement_kind::clearance)
                    clearance(w, s, at, held);
            }
            held_at_end(w, held);
        }
        result_.robots.push_back({backups_[b].robot, backups_[b].entry, "", 0});
    }

    void follow_backup(std::uint32_t b)
    {
        walk w;
        w.backup = b;
        w.program = &backups_[b].program;
        w.robot = robot_id(b);
        const std::vector<rapid_routine>& routines = w.program->routines;
        w.visited.assign(routines.size(), 0);
        w.call_sites.assign(routines.size(), 0);
        for (const rapid_statement& s : w.program->statements)
            if (s.kind == statement_kind::call)
                ++w.call_sites[s.value];
        audit_robot info{backups_[b].robot, backups_[b].entry, "", 0};
        if (const auto entry = w.program->find_routine(options_.entry_routine)) {
            info.entry_routine = routines[*entry].name;
            follow_entry(w, *entry);
        }
        // An interrupt starts a TRAP; a FUNC is called from expressions.
        for (std::uint32_t r = 0; r < routines.size(); ++r)
            if (routines[r].kind != routine_kind::proc && !w.visited[r])
                follow_entry(w, r);
        // What nothing calls first, so that what it calls is followed from
        // it; then routines that only call each other.
        w.unreached = true;
        for (bool callers_first : {true, false})
            for (std::uint32_t r = 0; r < routines.size(); ++r)
                if (!w.visited[r] && (!callers_first || w.call_sites[r] == 0)) {
                    ++info.unreached_routines;
                    follow_entry(w, r);
                }
        result_.robots.push_back(std::move(info));
    }

    void follow_entry(walk& w, std::uint32_t r)
    {
        if (const std::optional<held_set> left = follow(w, r, {}, no_call_path))
            held_at_end(w, *left);
    }

    // What routine `r` leaves held when started holding `held`; none when no
    // way through it returns.
    std::optional<held_set> follow(walk& w, std::uint32_t r, held_set held, std::uint32_t path)
    {
        w.visited[r] = 1;
        // Only a routine that can be reached again with the same zones held
        // is remembered: one called from several places or inside a loop.
        const bool remember = w.call_sites[r] > 1 || w.loops > 0;
        start_key key{r, {}};
        if (remember) {
            key.zones = zones_of(held);
            if (const auto known = w.done.find(key); known != w.done.end())
                return known->second;
        }
        if (++w.starts > options_.max_routine_starts)
            throw Error({backups_[w.backup].entry},
                        "the program's calls reach more than " + std::to_string(options_.max_routine_starts) +
                            " starts of routines with different zones held: too many to follow");
        w.stack.push_back(r);
        w.returns.emplace_back();
        const rapid_routine& routine = w.program->routines[r];
        const bool through = run(w, routine.first, routine.end, held, r, path);
        std::optional<held_set> left = std::move(w.returns.back());
        w.returns.pop_back();
        w.stack.pop_back();
        if (through) {
            if (left)
                unite(*left, held);
            else
                left = std::move(held);
        }
        if (remember)
            w.done.emplace(std::move(key), left);
        return left;
    }

    // Follows statements [i, end) of routine `r`; false when no way through
    // them reaches `end`.
    bool run(walk& w, std::uint32_t i, std::uint32_t end, held_set& held, std::uint32_t r, std::uint32_t path)
    {
        ++w.open;
        const bool through = run_open(w, i, end, held, r, path);
        --w.open;
        return through;
    }

    bool run_open(walk& w, std::uint32_t i, std::uint32_t end, held_set& held, std::uint32_t r, std::uint32_t path)
    {
        const std::vector<rapid_statement>& st = w.program->statements;
        while (i < end) {
            const rapid_statement& s = st[i];
            const audit_spot at{w.backup, r, s.line, path};
            switch (s.kind) {
            case statement_kind::request: request(w, s, at, held); break;
            case statement_kind::clearance: clearance(w, s, at, held); break;
            case statement_kind::call:
                if (!call(w, s, at, held, r, path))
                    return false;
                break;
            case statement_kind::call_unresolved:
                if (audit_finding* f = found(audit_kind::call_unresolved, {}, at, w.unreached))
                    f->call = w.program->names[s.value];
                break;
            case statement_kind::choice:
                if (!choice(w, i, held, r, path))
                    return false;
                i = s.end;
                continue;
            case statement_kind::loop:
                if (!loop(w, i, held, r, path))
                    return false;
                i = s.end;
                continue;
            case statement_kind::return_:
                if (w.returns.back())
                    unite(*w.returns.back(), held);
                else
                    w.returns.back() = held;
                return false;
            case statement_kind::exit_:
            case statement_kind::raise_: return false;
            case statement_kind::branch: break;
            }
            ++i;
        }
        return true;
    }

    bool call(walk& w, const rapid_statement& s, const audit_spot& at, held_set& held, std::uint32_t r,
              std::uint32_t path)
    {
        const std::uint32_t callee = s.value;
        const auto level = std::count(w.stack.begin(), w.stack.end(), callee);
        const std::string& name = w.program->routines[callee].name;
        if (level > 0)
            if (audit_finding* f = found(audit_kind::recursion, {}, at, w.unreached))
                f->call = name;
        if (level > 1)
            return true;
        if (w.stack.size() >= max_call_depth || w.open >= max_open_depth) {
            if (audit_finding* f = found(audit_kind::calls_too_deep, {}, at, w.unreached))
                f->call = name;
            return true;
        }
        result_.paths.push_back({path, r, s.line});
        std::optional<held_set> left =
            follow(w, callee, std::move(held), static_cast<std::uint32_t>(result_.paths.size() - 1));
        if (!left)
            return false;
        held = std::move(*left);
        return true;
    }

    // Each branch from what is held at the construct; afterwards what any
    // branch leaves held.
    bool choice(walk& w, std::uint32_t c, held_set& held, std::uint32_t r, std::uint32_t path)
    {
        const std::vector<rapid_statement>& st = w.program->statements;
        std::vector<std::pair<std::uint32_t, held_set>> ways; // branch, what it leaves held
        for (std::uint32_t b = c + 1; b < st[c].end; b = st[b].end) {
            held_set h = held;
            if (run(w, b + 1, st[b].end, h, r, path))
                ways.emplace_back(b, std::move(h));
        }
        if (ways.empty())
            return false;
        held_set merged = ways.front().second;
        for (const auto& way : ways)
            unite(merged, way.second);
        for (const held_zone& z : merged) {
            std::vector<int> with, without;
            std::optional<bool> when_skipped;
            for (const auto& [b, h] : ways) {
                const bool holds = holding(h, z.zone, h.size()) != h.end();
                if (st[b].value) // the way round: it has no line of its own to name
                    when_skipped = holds;
                else
                    (holds ? with : without).push_back(st[b].line);
            }
            if (without.empty() && when_skipped.value_or(true))
                continue;
            if (audit_finding* f =
                    found(audit_kind::held_on_one_branch, {z.zone}, {w.backup, r, st[c].line, path}, w.unreached)) {
                f->held_after = std::move(with);
                f->free_after = std::move(without);
                f->held_when_skipped = when_skipped;
            }
        }
        held = std::move(merged);
        return true;
    }

    static std::vector<int> zones_of(const held_set& held)
    {
        std::vector<int> zones;
        for (const held_zone& h : held)
            zones.push_back(h.zone);
        std::sort(zones.begin(), zones.end());
        return zones;
    }

    // The body twice, the second pass from what the first left held; not
    // again when the first pass left the same zones held (the second would
    // repeat it), and not again for a loop met before with the same zones,
    // so that nested loops cost their bodies, not two to the power of depth.
    bool loop(walk& w, std::uint32_t l, held_set& held, std::uint32_t r, std::uint32_t path)
    {
        const rapid_statement& s = w.program->statements[l];
        start_key key{l, zones_of(held)};
        if (const auto known = w.loops_done.find(key); known != w.loops_done.end()) {
            if (!known->second)
                return false;
            held = *known->second;
            return true;
        }
        const int outer = w.loop_line;
        ++w.loops;
        bool through = run(w, l + 1, s.end, held, r, path);
        if (through && zones_of(held) != key.zones) {
            w.loop_line = s.line;
            through = run(w, l + 1, s.end, held, r, path);
        }
        w.loop_line = outer;
        --w.loops;
        w.loops_done.emplace(std::move(key), through ? std::optional<held_set>(held) : std::nullopt);
        return through;
    }

    // Component of each node (iterative Tarjan).
    std::vector<std::uint32_t> components(const grouped& out) const
    {
        const std::size_t n = out.first.size() - 1;
        constexpr std::uint32_t unset = no_call_path;
        std::vector<std::uint32_t> index(n, unset), low(n, 0), comp(n, unset);
        std::vector<char> on_stack(n, 0);
        std::vector<std::uint32_t> stack;
        std::uint32_t next_index = 0, next_comp = 0;
        struct frame {
            std::uint32_t node;
            std::size_t edge;
        };
        std::vector<frame> calls;
        for (std::uint32_t root = 0; root < n; ++root) {
            if (index[root] != unset)
                continue;
            calls.push_back({root, 0});
            index[root] = low[root] = next_index++;
            stack.push_back(root);
            on_stack[root] = 1;
            while (!calls.empty()) {
                frame& f = calls.back();
                if (f.edge < out.size(f.node)) {
                    const std::uint32_t w = edges_[out.begin(f.node)[f.edge++]].to;
                    if (index[w] == unset) {
                        index[w] = low[w] = next_index++;
                        stack.push_back(w);
                        on_stack[w] = 1;
                        calls.push_back({w, 0});
                    } else if (on_stack[w]) {
                        low[f.node] = std::min(low[f.node], index[w]);
                    }
                    continue;
                }
                const std::uint32_t v = f.node;
                calls.pop_back();
                if (!calls.empty())
                    low[calls.back().node] = std::min(low[calls.back().node], low[v]);
                if (low[v] == index[v]) {
                    std::uint32_t w;
                    do {
                        w = stack.back();
                        stack.pop_back();
                        on_stack[w] = 0;
                        comp[w] = next_comp;
                    } while (w != v);
                    ++next_comp;
                }
            }
        }
        return comp;
    }

    // Shortest path of edges from `from` to `to` inside their component over
    // the edges `allowed` accepts; empty when there is none. The marks are
    // stamped per search, so a search costs its component, not the graph.
    template <class Allowed>
    std::vector<std::uint32_t> shortest_path(std::uint32_t from, std::uint32_t to, const grouped& out,
                                             const std::vector<std::uint32_t>& comp, Allowed allowed)
    {
        ++stamp_;
        std::deque<std::uint32_t> queue{from};
        seen_[from] = stamp_;
        while (!queue.empty() && seen_[to] != stamp_) {
            const std::uint32_t v = queue.front();
            queue.pop_front();
            for (const std::uint32_t* it = out.begin(v); it != out.end(v); ++it) {
                const std::uint32_t e = *it;
                const std::uint32_t w = edges_[e].to;
                if (seen_[w] == stamp_ || comp[w] != comp[from] || !allowed(edges_[e]))
                    continue;
                seen_[w] = stamp_;
                via_[w] = e;
                queue.push_back(w);
            }
        }
        std::vector<std::uint32_t> path;
        if (seen_[to] != stamp_)
            return path;
        for (std::uint32_t v = to; v != from; v = edges_[via_[v]].from)
            path.push_back(via_[v]);
        std::reverse(path.begin(), path.end());
        return path;
    }

    std::vector<std::uint32_t> seen_, via_;
    std::uint32_t stamp_ = 0;
    std::set<std::vector<int>> reported_;

    std::set<int> robots_of(const std::vector<std::uint32_t>& cycle) const
    {
        std::set<int> robots;
        for (std::uint32_t e : cycle)
            for (const robot_steps& s : edges_[e].robots)
                robots.insert(s.robot);
        return robots;
    }

    void find_cycles()
    {
        const std::size_t n = zone_of_node_.size();
        const grouped out(n, edges_.size(), [&](std::uint32_t e) { return edges_[e].from; });
        const std::vector<std::uint32_t> comp = components(out);
        seen_.assign(n, 0);
        via_.assign(n, 0);

        // Two zones taken in both orders: each pair a cycle of its own.
        std::vector<char> has_pair(n, 0);
        for (std::uint32_t e = 0; e < edges_.size(); ++e) {
            const edge& forth = edges_[e];
            if (zone_of_node_[forth.from] > zone_of_node_[forth.to])
                continue;
            const auto back = edge_of_pair_.find((static_cast<std::uint64_t>(forth.to) << 32) | forth.from);
            if (back == edge_of_pair_.end())
                continue;
            const std::vector<std::uint32_t> cycle{e, back->second};
            if (robots_of(cycle).size() < 2)
                continue;
            has_pair[comp[forth.from]] = 1;
            report_cycle(cycle);
        }

        // Any other component: one cycle, looked for from one edge of each of
        // its robots over edges of other robots, then over any edge.
        const grouped inside(n, edges_.size(), [&](std::uint32_t e) -> std::size_t {
            return comp[edges_[e].from] == comp[edges_[e].to] ? comp[edges_[e].from] : n;
        });
        for (std::uint32_t c = 0; c < n; ++c) {
            if (has_pair[c] || inside.size(c) == 0)
                continue;
            std::vector<std::pair<int, std::uint32_t>> seeds; // robot, its first edge
            for (const std::uint32_t* e = inside.begin(c); e != inside.end(c); ++e)
                for (const robot_steps& s : edges_[*e].robots)
                    if (std::none_of(seeds.begin(), seeds.end(), [&](const auto& x) { return x.first == s.robot; }))
                        seeds.emplace_back(s.robot, *e);
            if (seeds.size() < 2)
                continue;
            std::vector<std::uint32_t> cycle;
            for (const auto& [robot, e] : seeds) {
                const std::vector<std::uint32_t> back =
                    shortest_path(edges_[e].to, edges_[e].from, out, comp,
                                  [robot = robot](const edge& other) { return other.carries_other_than(robot); });
                if (!back.empty()) {
                    cycle = {e};
                    cycle.insert(cycle.end(), back.begin(), back.end());
                    break;
                }
            }
            if (cycle.empty()) {
                const std::uint32_t e = seeds.front().second;
                cycle = {e};
                const auto back =
                    shortest_path(edges_[e].to, edges_[e].from, out, comp, [](const edge&) { return true; });
                cycle.insert(cycle.end(), back.begin(), back.end());
                if (robots_of(cycle).size() < 2)
                    continue;
            }
            report_cycle(cycle);
        }
    }

    // One step per edge, robots spread as far as the edges allow; at least two.
    void report_cycle(std::vector<std::uint32_t> cycle)
    {
        // Start at the smallest zone so that a cycle reads the same from any edge.
        const auto start = std::min_element(cycle.begin(), cycle.end(), [&](std::uint32_t a, std::uint32_t b) {
            return zone_of_node_[edges_[a].from] < zone_of_node_[edges_[b].from];
        });
        std::rotate(cycle.begin(), start, cycle.end());
        std::vector<int> zones;
        for (std::uint32_t e : cycle)
            zones.push_back(zone_of_node_[edges_[e].from]);
        if (!reported_.insert(zones).second)
            return;
        std::map<int, int> used;
        std::vector<const robot_steps*> chosen;
        for (std::uint32_t e : cycle) {
            const robot_steps* best = nullptr;
            for (const robot_steps& s : edges_[e].robots)
                if (!best || used[s.robot] < used[best->robot])
                    best = &s;
            chosen.push_back(best);
            ++used[best->robot];
        }
        if (used.size() == 1) {
            const int only = chosen.front()->robot;
            for (std::size_t k = 0; k < cycle.size(); ++k) {
                const auto& robots = edges_[cycle[k]].robots;
                const auto other =
                    std::find_if(robots.begin(), robots.end(), [&](const robot_steps& s) { return s.robot != only; });
                if (other != robots.end()) {
                    chosen[k] = &*other;
                    break;
                }
            }
        }
        audit_finding& f = found_.emplace_back();
        f.kind = audit_kind::opposite_order;
        f.zones = std::move(zones);
        f.place = chosen.front()->first.place;
        for (const robot_steps* s : chosen)
            f.cycle.push_back(s->first);
    }
};

} // namespace

std::string call_path_text(const audit_place& place)
{
    std::string text;
    for (const audit_call& c : place.calls)
        text += c.routine + ":" + std::to_string(c.line) + " \u2192 ";
    return text + place.procedure + ":" + std::to_string(place.line);
}

audit_place zone_audit::place(const audit_spot& at) const
{
    const audit_source& s = sources[at.backup];
    const auto& [name, module] = s.routines[at.routine];
    audit_place p{s.robot, s.entry, s.modules[module].name, name, at.line, s.modules[module].member, {}};
    for (std::uint32_t n = at.path; n != no_call_path; n = paths[n].parent)
        p.calls.push_back({s.routines[paths[n].routine].first, paths[n].line});
    std::reverse(p.calls.begin(), p.calls.end());
    return p;
}

audit_severity severity_of(audit_kind kind)
{
    switch (kind) {
    case audit_kind::opposite_order:
    case audit_kind::requested_while_held: return audit_severity::error;
    case audit_kind::call_unresolved:
    case audit_kind::recursion:
    case audit_kind::calls_too_deep: return audit_severity::note;
    default: return audit_severity::warning;
    }
}

std::size_t zone_audit::count(audit_severity severity) const
{
    return static_cast<std::size_t>(
               std::count_if(findings.begin(), findings.end(),
                             [&](const audit_finding& f) { return severity_of(f.kind) == severity; })) +
           (severity == audit_severity::warning ? repeated_robots.size() : 0);
}

namespace {

// Each robot name of two backups or more; nameless robots are told apart by their entries.
std::vector<repeated_robot> repeated_robots_of(const std::vector<audit_backup>& backups)
{
    std::vector<repeated_robot> by_robot;
    for (const audit_backup& b : backups) {
        if (!b.robot)
            continue;
        auto it = std::find_if(by_robot.begin(), by_robot.end(),
                               [&](const repeated_robot& r) { return r.robot == *b.robot; });
        if (it == by_robot.end())
            it = by_robot.insert(by_robot.end(), {*b.robot, {}});
        it->entries.push_back(b.entry);
    }
    std::erase_if(by_robot, [](const repeated_robot& r) { return r.entries.size() < 2; });
    return by_robot;
}

} // namespace

zone_audit audit_zones(const std::vector<audit_backup>& backups, const audit_options& options)
{
    zone_audit audit = auditor(backups, options).run();
    audit.repeated_robots = repeated_robots_of(backups);
    return audit;
}

} // namespace ruvex
