-- A week in two dealerships: company 1 with branches 1 and 2, company 2 with
-- branch 1. The report period is Monday 2024-03-04 to Wednesday 2024-03-06;
-- a few rows fall on 2024-03-11, outside it. README.md tells the story and
-- the tests in this folder hold the totals worked out from it.
-- Departments: 1 parts, 2 vehicles, 3 workshop, 4 other services, 5 body shop.

insert into FAT_TIPO_TRANSACAO
  (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, COD_FIN_NFE) values
  ('P21', 'Venda de pecas',                 'S', 'N', null),
  ('P51', 'Venda interna de pecas',         'S', 'I', null),
  ('P32', 'Devolucao de venda de pecas',    'E', 'D', 'D'),
  ('P33', 'Devolucao de pecas em garantia', 'E', 'D', 'G'),
  ('V21', 'Venda de veiculo',               'S', 'N', null),
  ('V51', 'Venda interna de veiculo',       'S', 'I', null),
  ('V32', 'Devolucao de venda de veiculo',  'E', 'D', null),
  ('S21', 'Nota de servico',                'S', 'N', null),
  ('S32', 'Devolucao de servico',           'E', 'D', 'D'),
  ('L21', 'Outros servicos',                'S', 'N', null),
  ('L22', 'Locacao',                        'S', 'N', null),
  ('L32', 'Devolucao de outros servicos',   'E', 'D', 'D');

insert into PEC_ITEM_ESTOQUE
  (EMPRESA, ITEM_ESTOQUE, DES_ITEM_ESTOQUE, TIPO_INDUSTRIALIZACAO) values
  (1, 101, 'Filtro de oleo',     null),
  (1, 102, 'Pastilha de freio',  'B'),
  (1, 103, 'Bateria',            null),
  (2, 201, 'Palheta',            null),
  (2, 101, 'Filtro de ar',       'A');

-- Invoice headers. Series '1' and counter 1 throughout.
insert into FAT_MOVIMENTO_CAPA
  (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR,
   EMPRESA_ORIGEM, REVENDA_ORIGEM, DEPARTAMENTO, DTA_ENTRADA_SAIDA, STATUS, USUARIO,
   CONTATO, TIPO_INDUSTRIALIZACAO, TIPO_OS) values
  -- parts
  (1, 1, 1001, '1', 'P21', 1, 1, 1, 1, '2024-03-04', 'F', 10, 501, null, null),
  (1, 1, 1002, '1', 'P51', 1, 1, 1, 1, '2024-03-04', 'F', 10, 502, null, null),
  (1, 1, 1003, '1', 'P32', 1, 1, 1, 1, '2024-03-05', 'F', 10, 503, null, null),
  (1, 1, 1004, '1', 'P33', 1, 1, 1, 1, '2024-03-05', 'F', 10, 503, null, null),
  (1, 1, 1005, '1', 'P21', 1, 1, 1, 1, '2024-03-06', 'C', 10, 501, null, null),
  (1, 1, 1006, '1', 'P21', 1, 1, 1, 1, '2024-03-11', 'F', 10, 501, null, null),
  (1, 1, 1007, '1', 'P21', 1, 1, 1, 1, '2024-03-06', 'F', 11, 505, 'A',  null),
  (1, 2, 2001, '1', 'P21', 1, 1, 1, 1, '2024-03-04', 'F', 12, 551, null, null),
  (2, 1, 3001, '1', 'P21', 1, 2, 1, 1, '2024-03-05', 'F', 14, 601, null, null),
  -- vehicles
  (1, 1, 1201, '1', 'V21', 1, 1, 1, 2, '2024-03-04', 'F', 10, 701, null, null),
  (1, 1, 1202, '1', 'V21', 1, 1, 1, 2, '2024-03-05', 'F', 10, 702, null, null),
  (1, 1, 1203, '1', 'V32', 1, 1, 1, 2, '2024-03-05', 'F', 10, 703, null, null),
  (1, 1, 1204, '1', 'V21', 1, 1, 1, 2, '2024-03-06', 'F', 11, 704, 'B',  null),
  (1, 1, 1205, '1', 'V51', 1, 1, 1, 2, '2024-03-06', 'F', 11, 705, null, null),
  (2, 1, 3201, '1', 'V21', 1, 2, 1, 2, '2024-03-05', 'F', 14, 751, null, null),
  -- workshop services
  (1, 1, 1101, '1', 'S21', 1, 1, 1, 3, '2024-03-04', 'F', 10, 501, null, 'F'),
  (1, 1, 1102, '1', 'S21', 1, 1, 1, 3, '2024-03-04', 'F', 10, 501, null, 'C'),
  (1, 1, 1103, '1', 'S21', 1, 1, 1, 3, '2024-03-05', 'F', 11, 504, null, null),
  (1, 1, 1104, '1', 'S32', 1, 1, 1, 3, '2024-03-05', 'F', 11, 504, null, 'C'),
  (1, 1, 1105, '1', 'S21', 1, 1, 1, 3, '2024-03-06', 'F', 11, 506, 'A',  'C'),
  (1, 1, 1106, '1', 'S21', 1, 1, 1, 3, '2024-03-04', 'C', 10, 501, null, 'F'),
  (1, 1, 1107, '1', 'S21', 1, 1, 1, 3, '2024-03-11', 'F', 10, 501, null, 'F'),
  (2, 1, 3101, '1', 'S21', 1, 2, 1, 3, '2024-03-05', 'F', 14, 601, null, 'C'),
  -- free-description invoices
  (1, 1, 1301, '1', 'L21', 1, 1, 1, 4, '2024-03-04', 'F', 10, 910, null, null),
  (1, 1, 1302, '1', 'L21', 1, 1, 1, 4, '2024-03-04', 'F', 10, 911, null, null),
  (1, 1, 1303, '1', 'L22', 1, 1, 1, 4, '2024-03-05', 'F', 11, 912, null, null),
  (1, 1, 1304, '1', 'L32', 1, 1, 1, 4, '2024-03-05', 'F', 11, 913, null, null),
  (1, 1, 1305, '1', 'L21', 1, 1, 1, 4, '2024-03-06', 'F', 11, 914, 'B',  null),
  (2, 1, 3301, '1', 'L21', 1, 2, 1, 4, '2024-03-05', 'F', 14, 911, null, null);

insert into FAT_MOVIMENTO_ITEM
  (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM,
   ITEM_ESTOQUE, VAL_TOTAL_REAL_ITEM, VAL_DESCONTO_FRANQUIA, VAL_ICMS_RETIDO, VAL_FRETE,
   VAL_IPI, VAL_EMBALAGEM, VAL_DESCONTO, VAL_ICMS, VAL_PIS, VAL_COFINS, VAL_CUSTO_MEDIO) values
  (1, 1, 1001, '1', 'P21', 1, 1, 101, 100.00, 0,     0,    10.00, 0,    0,    5.00, 12.00, 2.00, 8.00, 50.00),
  (1, 1, 1001, '1', 'P21', 1, 2, 102,  50.00, 20.00, null, null,  4.00, null, null,  6.00, 1.00, 4.00, 30.00),
  (1, 1, 1002, '1', 'P51', 1, 1, 101,  40.00, null,  null, null,  null, null, null,  null, null, null, 25.00),
  (1, 1, 1003, '1', 'P32', 1, 1, 101,  30.00, null,  null, null,  null, null, null,  null, null, null, 20.00),
  (1, 1, 1004, '1', 'P33', 1, 1, 101,  15.00, null,  null, null,  null, null, null,  null, null, null, 10.00),
  (1, 1, 1005, '1', 'P21', 1, 1, 101, 999.00, null,  null, null,  null, null, null,  null, null, null, 99.00),
  (1, 1, 1006, '1', 'P21', 1, 1, 101,  77.00, null,  null, null,  null, null, null,  null, null, null, null),
  (1, 1, 1007, '1', 'P21', 1, 1, 102,  60.00, null,  null, null,  null, null, null,  null, null, null, 35.00),
  (1, 2, 2001, '1', 'P21', 1, 1, 103, 200.00, null,  null, null,  null, null, null, 24.00, null, null, 120.00),
  (2, 1, 3001, '1', 'P21', 1, 1, 201,  80.00, null,  null, null,  null, null, null,  8.00, null, null, 40.00);

insert into VEI_VEICULO
  (EMPRESA, VEICULO, REVENDA_ORIGEM, DEPARTAMENTO, CHASSI, DTA_VENDA,
   DTA_NOTIFICACAO_CREDITO, VAL_PRESENTE_VENDA) values
  -- invoiced by the dealership: no credit notification
  (1, 9001, 1, 2, '9BWAA0001', '2024-03-04', null, 49000.00),
  (1, 9002, 1, 2, '9BWAA0002', '2024-03-05', null, 30000.00),
  (1, 9003, 1, 2, '9BWAA0003', '2024-03-05', null, 20000.00),
  (1, 9004, 1, 2, '9BWAA0004', '2024-03-06', null, 40000.00),
  (1, 9005, 1, 2, '9BWAA0005', '2024-03-06', null, 10000.00),
  (2, 9101, 1, 2, '9BWBB0001', '2024-03-05', null, 44500.00),
  -- sold directly by the maker; the dealership gets a credit notification
  (1, 9011, 1, 2, '9BWAA0011', '2024-03-05', '2024-03-05', 60000.00),
  (1, 9012, 1, 2, '9BWAA0012', '2024-03-05', '2024-03-06', 40000.00),
  (1, 9013, 1, 2, '9BWAA0013', '2024-03-06', null,         35000.00),
  (1, 9014, 2, 2, '9BWAA0014', '2024-03-06', '2024-03-06', 55000.00),
  (2, 9015, 1, 2, '9BWBB0015', '2024-03-05', '2024-03-05', 70000.00),
  (1, 9016, 1, 2, '9BWAA0016', '2024-03-11', '2024-03-11', 20000.00);

insert into FAT_MOVIMENTO_VEICULO
  (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM,
   VEICULO, VAL_TOTAL, VAL_DESCONTO) values
  (1, 1, 1201, '1', 'V21', 1, 1, 9001, 50000.00, 1000.00),
  (1, 1, 1202, '1', 'V21', 1, 1, 9002, 30000.00, null),
  (1, 1, 1203, '1', 'V32', 1, 1, 9003, 20000.00, 0),
  (1, 1, 1204, '1', 'V21', 1, 1, 9004, 40000.00, 0),
  (1, 1, 1205, '1', 'V51', 1, 1, 9005, 10000.00, 0),
  (2, 1, 3201, '1', 'V21', 1, 1, 9101, 45000.00, 500.00);

insert into VEI_FORMULA_LINHA
  (EMPRESA, FORMULA, LINHA_FORMULA, DES_LINHA, CUSTO_TOTAL, STATUS) values
  (1, 1, 1, 'Custo de aquisicao', '+', 'A'),
  (1, 1, 2, 'Bonus de fabrica',   '-', 'A'),
  (1, 1, 3, 'Frete antigo',       '+', 'I'),
  (1, 1, 4, 'Subtotal',           '=', 'A'),
  (1, 1, 5, 'Revisao de entrega', '+', 'A'),
  (2, 1, 1, 'Custo de aquisicao', '+', 'A');

-- Vehicle 9002 has no cost entries at all.
insert into VEI_VEICULO_CUSTEIO
  (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_PRESENTE) values
  (1, 9001, 1, 1, 30000.00),
  (1, 9001, 1, 2,  2000.00),
  (1, 9001, 1, 3,  5000.00),
  (1, 9001, 1, 4,  7000.00),
  (1, 9001, 1, 5,  1500.00),
  (1, 9003, 1, 1, 15000.00),
  (1, 9004, 1, 1, 25000.00),
  (1, 9004, 1, 2,   500.00),
  (1, 9005, 1, 1,  8000.00),
  (2, 9101, 1, 1, 32000.00);

insert into FAT_MOVIMENTO_SERVICO
  (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM,
   VAL_NOTA_TOTAL, VAL_DESCONTO, VAL_DESCONTO_FRANQUIA, VAL_CSLL, VAL_PIS_SUBTRIBUTARIA,
   VAL_COFINS_SUBTRIBUTARIA, VAL_ISSQN, VAL_PIS, VAL_COFINS, VAL_ICMS) values
  (1, 1, 1101, '1', 'S21', 1, 1,  300.00, 0,     0,     3.00, 2.00, 9.00,   5.00, 1.00,  4.00, 0),
  (1, 1, 1102, '1', 'S21', 1, 1,  500.00, 20.00, 50.00, 5.00, 3.00, 15.00, 25.00, 3.00, 12.00, 0),
  (1, 1, 1103, '1', 'S21', 1, 1,  100.00, null,  null,  null, null, null,   5.00, null,  null, null),
  (1, 1, 1104, '1', 'S32', 1, 1,   60.00, 0,     0,     0,    0,    0,      3.00, 0,     0,    0),
  (1, 1, 1105, '1', 'S21', 1, 1,   70.00, 0,     0,     0,    0,    0,      0,    0,     0,    0),
  (1, 1, 1106, '1', 'S21', 1, 1, 1000.00, 0,     0,     0,    0,    0,    100.00, 0,     0,    0),
  (1, 1, 1107, '1', 'S21', 1, 1,  150.00, 0,     0,     0,    0,    0,      7.00, 0,     0,    0),
  (2, 1, 3101, '1', 'S21', 1, 1,  200.00, 10.00, 0,     2.00, 1.00, 3.00,  10.00, 0,     0,    0);

insert into FAT_MOVIMENTO_DESC_LIVRE
  (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM,
   DESCRICAO, VAL_TOTAL_NOTA_ITEM, VAL_ICMS_RETIDO, VAL_FRETE, VAL_IPI, VAL_EMBALAGEM,
   VAL_DESCONTO, VAL_ISSQN, VAL_PIS, VAL_COFINS, VAL_ICMS) values
  (1, 1, 1301, '1', 'L21', 1, 1, 'Despachante',       600.00, 0,    50.00, 0,     0,    100.00, 30.00, 4.00, 18.00, 0),
  (1, 1, 1301, '1', 'L21', 1, 2, 'Emplacamento',      400.00, null, null,  null,  null, null,   20.00, null, null,  null),
  (1, 1, 1302, '1', 'L21', 1, 1, 'Revisao Honda',     400.00, 0,    0,     20.00, 0,    0,      20.00, 0,    0,     0),
  (1, 1, 1303, '1', 'L22', 1, 1, 'Locacao de veiculo', 250.00, null, null, null,  null, null,   10.00, null, null,  null),
  (1, 1, 1304, '1', 'L32', 1, 1, 'Devolucao',         120.00, null, null,  null,  null, 20.00,   5.00, null, null,  null),
  (1, 1, 1305, '1', 'L21', 1, 1, 'Blindagem',         300.00, null, null,  null,  null, null,   15.00, null, null,  null),
  (2, 1, 3301, '1', 'L21', 1, 1, 'Despachante',       500.00, null, null,  null,  null, null,   25.00, null, null,  null);

insert into FAT_VENDEDOR
  (EMPRESA, REVENDA, VENDEDOR, USUARIO, NOME, TIME_VENDA) values
  (1, 1, 20, 10, 'Ana',   1),
  (1, 1, 21, 11, 'Bruno', 2),
  (1, 2, 30, 12, 'Carla', 1),
  (2, 1, 40, 14, 'Davi',  1);

-- User 12 works at branch 1.2 but has 1.1 as the default branch.
insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, PADRAO) values
  (10, 1, 1, 'S'),
  (10, 1, 2, 'N'),
  (11, 1, 1, 'S'),
  (12, 1, 1, 'S'),
  (12, 1, 2, 'N'),
  (14, 2, 1, 'S');

insert into OFI_CATEGORIA_OS
  (EMPRESA, REVENDA, CATEGORIA_OS, DES_CATEGORIA_OS, TIPO_INDUSTRIALIZACAO) values
  (1, 1, 'INT', 'Interna',          null),
  (1, 1, 'IND', 'Industrializacao', 'A'),
  (1, 2, 'INT', 'Interna',          null);

insert into OFI_ATENDIMENTO
  (EMPRESA, REVENDA, CONTATO, VENDEDOR, USUARIO, DEPARTAMENTO) values
  (1, 1, 801, 20, 10, 3),
  (1, 1, 802, 21, 11, 3),
  (1, 1, 803, 20, 10, 3),
  (1, 1, 804, 21, 11, 5),
  (1, 2, 851, 30, 12, 3);

-- Order 7004 names contact 911 as its Honda review invoice (invoice 1302).
-- Category 'XXX' of order 7005 is not registered.
insert into OFI_ORDEM_SERVICO
  (EMPRESA, REVENDA, NRO_OS, CONTATO, CATEGORIA_OS, SITUACAO_OS, DTA_FIM_INTERNO,
   CONTATO_NFREVISAO_HONDA) values
  (1, 1, 7001, 801, 'INT', 5, '2024-03-04', null),
  (1, 1, 7002, 802, 'IND', 5, '2024-03-04', null),
  (1, 1, 7003, 801, 'INT', 7, '2024-03-05', null),
  (1, 1, 7004, 803, 'INT', 5, '2024-03-05', 911),
  (1, 1, 7005, 804, 'XXX', 5, '2024-03-06', null),
  (1, 1, 7006, 801, 'INT', 3, null,         null),
  (1, 2, 7101, 851, 'INT', 5, '2024-03-05', null);

insert into OFI_TIPO_SERVICO
  (EMPRESA, REVENDA, TIPO_SERVICO, DES_TIPO_SERVICO, TIPO_SERVICO_OS) values
  (1, 1, 'INT', 'Servico interno', 'I'),
  (1, 1, 'CLI', 'Servico cliente', 'C'),
  (1, 2, 'INT', 'Servico interno', 'I');

insert into OFI_SERVICO (EMPRESA, SERVICO, DES_SERVICO) values
  (1, 1, 'Lavagem'),
  (1, 2, 'Alinhamento');

insert into OFI_SERVICO_OS
  (EMPRESA, REVENDA, NRO_OS, ITEM, TIPO_SERVICO, SERVICO, SITUACAO, VAL_SERVICO,
   QUANTIDADE, VAL_DESCONTO) values
  (1, 1, 7001, 1, 'INT', 1, 'N', 100.00, 2, 10.00),
  (1, 1, 7001, 2, 'CLI', 1, 'N', 500.00, 1, 0),
  (1, 1, 7001, 3, 'INT', 2, 'C', 300.00, 1, 0),
  (1, 1, 7002, 1, 'INT', 2, 'N',  80.00, 1, null),
  (1, 1, 7003, 1, 'INT', 1, 'N', 999.00, 1, 0),
  (1, 1, 7004, 1, 'INT', 1, 'N',  50.00, 3, 0),
  (1, 1, 7005, 1, 'INT', 2, 'N',  40.00, 1, 0),
  (1, 1, 7006, 1, 'INT', 1, 'N', 999.00, 1, 0),
  (1, 2, 7101, 1, 'INT', 1, 'N', 120.00, 1, 20.00);
