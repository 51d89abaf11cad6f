#include "reports/report_command.h"

#include "reports/abb_anticollision_excel.h"
#include "reports/abb_changes_excel.h"
#include "reports/abb_robotinfo_excel.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/abb_zoneaudit_excel.h"

namespace ruvex {

report_outcome write_robot_info(const report_request& request)
{
    ABB_RobotInfo_Excel(request.path, request.entries, request.otworz, request.data);
    return {};
}

report_outcome write_collision_zones(const report_request& request)
{
    auto zebrane = request.scan.antykolizje_dla_wybranych_robotow(request.entries, request.progress);
    std::vector<tekst_opcjonalny> roboty;
    for (const rekord_backupu& wpis : request.entries)
        roboty.push_back(wpis.nazwa_robota);
    ABB_Anticollision_Excel(std::move(zebrane.rekordy), request.path, std::move(roboty), request.otworz,
                            std::move(zebrane.zrodla), request.data);
    report_outcome outcome;
    outcome.passed_over = std::move(zebrane.pominiete_moduly);
    return outcome;
}

report_outcome write_spot_list(const report_request& request)
{
    const ABB_SpotInfo_Excel raport(request.scan.sciezka_do_folderu, request.path, request.entries, request.otworz,
                                    request.data, request.progress);
    report_outcome outcome;
    outcome.passed_over = raport.pominiete_moduly();
    return outcome;
}

report_outcome write_zone_audit(const report_request& request)
{
    report_outcome outcome;
    const ABB_ZoneAudit_Excel raport(
        audit_backups_of(request.scan, request.entries, &outcome.passed_over, request.progress), request.path,
        request.otworz, request.data);
    outcome.summary = audit_summary(raport._audyt);
    outcome.found_errors = raport._audyt.count(audit_severity::error) > 0;
    return outcome;
}

report_outcome write_changes(const report_request& request, const changes_options& options)
{
    std::vector<backup_pair> pary;
    if (options.pair)
        pary.push_back(*options.pair);
    else
        pary = pairs_with_previous(request.scan._lista_backupow, request.entries);
    ABB_Changes_Excel(request.scan.sciezka_do_folderu, request.path, std::move(pary), options.tolerance_mm,
                      request.otworz, request.data, request.progress);
    return {};
}

} // namespace ruvex
