#include "checks/zone_audit.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace ruvex {

namespace {

bool is_request(const rekord_antykolizji& r)
{
    return r.kind == "req";
}

// One instruction: the records of one line, each zone once.
struct instruction {
    const rekord_antykolizji* first = nullptr;
    std::vector<int> zones;
};

struct held_zone {
    int zone = 0;
    int line = 0;
    audit_place place;
};

// The relation as a graph over zones; an edge keeps the steps it came from.
struct edge {
    int from = 0; // node index
    int to = 0;
    std::vector<std::size_t> steps; // indices into zone_audit::order
    std::vector<int> robots;        // distinct robot ids, sorted
};

class auditor {
public:
    zone_audit result;

    void read_backup(const audit_backup& backup)
    {
        const std::vector<rekord_antykolizji>& r = backup.records;
        std::size_t i = 0;
        while (i < r.size()) {
            // A procedure's run: same module and procedure, lines not going
            // back (a new member or module starts a new run).
            std::size_t end = i + 1;
            while (end < r.size() && r[end].module == r[i].module && r[end].procedure == r[i].procedure &&
                   r[end].line >= r[end - 1].line)
                ++end;
            read_procedure(backup.entry, r, i, end);
            i = end;
        }
    }

    void finish()
    {
        find_cycles();
        for (const auto& [zone, z] : zones_) {
            result.zones.push_back(z.summary);
            if (z.robots.size() == 1)
                found(audit_kind::one_robot_only, {zone}, z.first_place);
        }
        std::stable_sort(found_.begin(), found_.end(),
                         [](const audit_finding& a, const audit_finding& b) { return a.kind < b.kind; });
        result.findings = std::move(found_);
    }

private:
    struct zone_state {
        zone_summary summary;
        std::set<int> robots, requesting, clearing;
        audit_place first_place;
    };

    std::map<optional_text, int> robot_ids_;
    std::map<int, zone_state> zones_;
    std::map<int, int> node_of_zone_;
    std::vector<int> zone_of_node_;
    std::map<std::pair<int, int>, std::size_t> edge_of_pair_;
    std::vector<edge> edges_;
    std::vector<audit_finding> found_;

    audit_finding& found(audit_kind kind, std::vector<int> zones, audit_place place)
    {
        audit_finding& f = found_.emplace_back();
        f.kind = kind;
        f.zones = std::move(zones);
        f.place = std::move(place);
        return f;
    }

    int robot_id(const optional_text& name)
    {
        return robot_ids_.try_emplace(name, static_cast<int>(robot_ids_.size())).first->second;
    }

    int node(int zone)
    {
        auto [it, added] = node_of_zone_.try_emplace(zone, static_cast<int>(zone_of_node_.size()));
        if (added)
            zone_of_node_.push_back(zone);
        return it->second;
    }

    static audit_place place_of(const std::string& entry, const rekord_antykolizji& r)
    {
        return {r.nazwa_robota, entry, r.module, r.procedure, r.line};
    }

    void count(const std::string& entry, const instruction& ins)
    {
        const rekord_antykolizji& r = *ins.first;
        const int robot = robot_id(r.nazwa_robota);
        for (int zone : ins.zones) {
            auto [it, added] = zones_.try_emplace(zone);
            zone_state& z = it->second;
            if (added) {
                z.summary.zone = zone;
                z.first_place = place_of(entry, r);
            }
            z.robots.insert(robot);
            if (is_request(r)) {
                ++z.summary.requests;
                if (z.requesting.insert(robot).second)
                    z.summary.requesting.push_back(r.nazwa_robota);
            } else {
                ++z.summary.clearances;
                if (z.clearing.insert(robot).second)
                    z.summary.clearing.push_back(r.nazwa_robota);
            }
        }
    }

    void add_step(order_step step)
    {
        const int robot = robot_id(step.place.robot);
        const std::pair<int, int> key{node(step.held), node(step.taken)};
        auto [it, added] = edge_of_pair_.try_emplace(key, edges_.size());
        if (added)
            edges_.push_back({key.first, key.second, {}, {}});
        edge& e = edges_[it->second];
        e.steps.push_back(result.order.size());
        const auto at = std::lower_bound(e.robots.begin(), e.robots.end(), robot);
        if (at == e.robots.end() || *at != robot)
            e.robots.insert(at, robot);
        result.order.push_back(std::move(step));
    }

    void read_procedure(const std::string& entry, const std::vector<rekord_antykolizji>& r, std::size_t begin,
                        std::size_t end)
    {
        // Lines outside a procedure (FUNC, TRAP, before the first PROC) have no
        // routine whose start and end the records show: counted, not read in order.
        const bool in_order = !r[begin].procedure.empty();
        std::vector<held_zone> held;
        std::size_t i = begin;
        while (i < end) {
            instruction ins{&r[i], {}};
            std::size_t next = i;
            for (; next < end && r[next].line == r[i].line && r[next].kind == r[i].kind; ++next)
                if (std::find(ins.zones.begin(), ins.zones.end(), r[next].zone) == ins.zones.end())
                    ins.zones.push_back(r[next].zone);
            i = next;
            count(entry, ins);
            if (in_order)
                read_instruction(entry, ins, held);
        }
        for (const held_zone& h : held)
            found(audit_kind::held_at_end, {h.zone}, h.place);
    }

    void read_instruction(const std::string& entry, const instruction& ins, std::vector<held_zone>& held)
    {
        const rekord_antykolizji& r = *ins.first;
        auto holding = [&](int zone) {
            return std::find_if(held.begin(), held.end(), [&](const held_zone& h) { return h.zone == zone; });
        };
        if (!is_request(r)) {
            for (int zone : ins.zones) {
                const auto h = holding(zone);
                if (h == held.end())
                    found(audit_kind::cleared_without_request, {zone}, place_of(entry, r));
                else
                    held.erase(h);
            }
            return;
        }
        // Zones named by one instruction are taken at once: no order between them.
        const std::size_t held_before = held.size();
        for (int zone : ins.zones) {
            const auto h = holding(zone);
            if (h != held.end() && static_cast<std::size_t>(h - held.begin()) < held_before) {
                found(audit_kind::requested_while_held, {zone}, place_of(entry, r)).since_line = h->line;
                continue;
            }
            for (std::size_t k = 0; k < held_before; ++k)
                add_step({held[k].zone, zone, place_of(entry, r), held[k].line});
        }
        for (int zone : ins.zones)
            if (holding(zone) == held.end())
                held.push_back({zone, r.line, place_of(entry, r)});
    }

    // Component of each node (iterative Tarjan).
    std::vector<int> components(const std::vector<std::vector<std::size_t>>& out) const
    {
        const std::size_t n = out.size();
        std::vector<int> index(n, -1), low(n, 0), comp(n, -1);
        std::vector<char> on_stack(n, 0);
        std::vector<std::size_t> stack;
        int next_index = 0, next_comp = 0;
        struct frame {
            std::size_t node;
            std::size_t edge;
        };
        for (std::size_t root = 0; root < n; ++root) {
            if (index[root] >= 0)
                continue;
            std::vector<frame> calls{{root, 0}};
            index[root] = low[root] = next_index++;
            stack.push_back(root);
            on_stack[root] = 1;
            while (!calls.empty()) {
                frame& f = calls.back();
                if (f.edge < out[f.node].size()) {
                    const auto w = static_cast<std::size_t>(edges_[out[f.node][f.edge++]].to);
                    if (index[w] < 0) {
                        index[w] = low[w] = next_index++;
                        stack.push_back(w);
                        on_stack[w] = 1;
                        calls.push_back({w, 0});
                    } else if (on_stack[w]) {
                        low[f.node] = std::min(low[f.node], index[w]);
                    }
                    continue;
                }
                const std::size_t v = f.node;
                calls.pop_back();
                if (!calls.empty())
                    low[calls.back().node] = std::min(low[calls.back().node], low[v]);
                if (low[v] == index[v]) {
                    std::size_t w;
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

    // Shortest path of edges from `from` to `to` inside one component, over the
    // edges `allowed` accepts; empty when there is none.
    template <class Allowed>
    std::vector<std::size_t> shortest_path(int from, int to, const std::vector<std::vector<std::size_t>>& out,
                                           const std::vector<int>& comp, Allowed allowed) const
    {
        std::vector<std::size_t> via(out.size(), edges_.size());
        std::vector<char> seen(out.size(), 0);
        std::deque<int> queue{from};
        seen[static_cast<std::size_t>(from)] = 1;
        while (!queue.empty()) {
            const int v = queue.front();
            queue.pop_front();
            if (v == to)
                break;
            for (std::size_t e : out[static_cast<std::size_t>(v)]) {
                const auto w = static_cast<std::size_t>(edges_[e].to);
                if (seen[w] || comp[w] != comp[static_cast<std::size_t>(from)] || !allowed(edges_[e]))
                    continue;
                seen[w] = 1;
                via[w] = e;
                queue.push_back(static_cast<int>(w));
            }
        }
        std::vector<std::size_t> path;
        if (!seen[static_cast<std::size_t>(to)])
            return path;
        for (int v = to; v != from; v = edges_[via[static_cast<std::size_t>(v)]].from)
            path.push_back(via[static_cast<std::size_t>(v)]);
        std::reverse(path.begin(), path.end());
        return path;
    }

    static bool carries_other_robot(const edge& e, const edge& seed)
    {
        return std::any_of(e.robots.begin(), e.robots.end(), [&](int robot) {
            return !std::binary_search(seed.robots.begin(), seed.robots.end(), robot);
        });
    }

    void find_cycles()
    {
        std::vector<std::vector<std::size_t>> out(zone_of_node_.size());
        for (std::size_t e = 0; e < edges_.size(); ++e)
            out[static_cast<std::size_t>(edges_[e].from)].push_back(e);
        const std::vector<int> comp = components(out);

        std::set<std::vector<int>> reported;
        for (std::size_t e = 0; e < edges_.size(); ++e) {
            const edge& seed = edges_[e];
            if (comp[static_cast<std::size_t>(seed.from)] != comp[static_cast<std::size_t>(seed.to)])
                continue;
            std::vector<std::size_t> back = shortest_path(
                seed.to, seed.from, out, comp, [&](const edge& other) { return carries_other_robot(other, seed); });
            if (back.empty())
                back = shortest_path(seed.to, seed.from, out, comp, [](const edge&) { return true; });
            std::vector<std::size_t> cycle{e};
            cycle.insert(cycle.end(), back.begin(), back.end());
            std::set<int> robots;
            for (std::size_t c : cycle)
                robots.insert(edges_[c].robots.begin(), edges_[c].robots.end());
            if (robots.size() < 2)
                continue;
            // Start at the smallest zone so that a cycle reads the same from any edge.
            const auto start = std::min_element(cycle.begin(), cycle.end(), [&](std::size_t a, std::size_t b) {
                return zone_of_node_[static_cast<std::size_t>(edges_[a].from)] <
                       zone_of_node_[static_cast<std::size_t>(edges_[b].from)];
            });
            std::rotate(cycle.begin(), start, cycle.end());
            std::vector<int> zones;
            for (std::size_t c : cycle)
                zones.push_back(zone_of_node_[static_cast<std::size_t>(edges_[c].from)]);
            if (!reported.insert(zones).second)
                continue;
            report_cycle(cycle, std::move(zones));
        }
    }

    // One step per edge, robots spread as far as the edges allow; at least two.
    void report_cycle(const std::vector<std::size_t>& cycle, std::vector<int> zones)
    {
        std::map<int, int> used;
        std::vector<std::size_t> chosen;
        for (std::size_t c : cycle) {
            std::size_t best = edges_[c].steps.front();
            int best_use = -1;
            for (std::size_t s : edges_[c].steps) {
                const int use = used[robot_id(result.order[s].place.robot)];
                if (best_use < 0 || use < best_use) {
                    best = s;
                    best_use = use;
                }
            }
            chosen.push_back(best);
            ++used[robot_id(result.order[best].place.robot)];
        }
        const int first_robot = robot_id(result.order[chosen.front()].place.robot);
        const bool one_robot = std::all_of(chosen.begin(), chosen.end(), [&](std::size_t s) {
            return robot_id(result.order[s].place.robot) == first_robot;
        });
        if (one_robot) {
            for (std::size_t k = 0; k < cycle.size(); ++k) {
                const auto other =
                    std::find_if(edges_[cycle[k]].steps.begin(), edges_[cycle[k]].steps.end(),
                                 [&](std::size_t s) { return robot_id(result.order[s].place.robot) != first_robot; });
                if (other != edges_[cycle[k]].steps.end()) {
                    chosen[k] = *other;
                    break;
                }
            }
        }
        audit_finding& f = found(audit_kind::opposite_order, std::move(zones), result.order[chosen.front()].place);
        for (std::size_t s : chosen)
            f.cycle.push_back(result.order[s]);
    }
};

} // namespace

audit_severity severity_of(audit_kind kind)
{
    return kind == audit_kind::opposite_order || kind == audit_kind::requested_while_held ? audit_severity::error
                                                                                          : audit_severity::warning;
}

std::size_t zone_audit::count(audit_severity severity) const
{
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [&](const audit_finding& f) { return severity_of(f.kind) == severity; }));
}

zone_audit audit_zones(const std::vector<audit_backup>& backups)
{
    auditor a;
    for (const audit_backup& backup : backups)
        a.read_backup(backup);
    a.finish();
    return std::move(a.result);
}

} // namespace ruvex
