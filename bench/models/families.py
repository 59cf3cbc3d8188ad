"""The benchmark model families, in the order the harness runs them."""

import critical_region
import csma_cd
import dining_philosophers
import fddi
import fischer
import leader_election
import train_gate

FAMILIES = {
    "fischer": fischer,
    "csma_cd": csma_cd,
    "fddi": fddi,
    "train_gate": train_gate,
    "critical_region": critical_region,
    "dining_philosophers": dining_philosophers,
    "leader_election": leader_election,
}
